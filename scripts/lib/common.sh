# Shared by scripts/run and scripts/test: the Debian packages the build needs, installing what is
# missing, and the build itself (everything, or only the app and its administrator helper).

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins
  nlohmann-json3-dev libplist-dev libplist++-dev libssl-dev libheif-dev
  fonts-inter
  libgtest-dev libgmock-dev libbenchmark-dev
  pkexec xdg-utils
  xvfb xauth trayer xdotool imagemagick
  # privacy: the download-record trace is emptied with the sqlite3 tool, and a test drives the real one
  sqlite3
  # tray panel: an application's windows and their polite closing, spoken to the X server (xcb)
  libxcb1-dev
  # scripts/unity-groups, which scripts/test runs to check the groups file
  python3
  # full-disk tests and the bench: an ext4 home made in an image file and loop-mounted
  e2fsprogs mount
  # settling tests: a btrfs volume, which gets another device number at each mount
  btrfs-progs
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf '%s\n' "$p"
    fi
  done
}

ensure_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing:" >&2
    echo "$missing" | sed 's/^/  /' >&2
    echo "Install them as root (apt-get install $(echo $missing)) and run this again." >&2
    exit 1
  fi
  echo "Installing: $(echo $missing)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
}

BUILD_DIR=${BUILD_DIR:-build}

build_all() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD_DIR"
}

# Only what the app needs: a first start need not wait for every test and benchmark.
APP_TARGETS=(reradaz tarnby_admin_helper)

build_app() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD_DIR" --target "${APP_TARGETS[@]}"
}

SANITIZE_BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}

# The app and the tests again with AddressSanitizer and UndefinedBehaviorSanitizer, in a folder of
# their own (the benchmarks are left out: their figures mean nothing there).
build_sanitized() {
  cmake -S . -B "$SANITIZE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNBY_SANITIZE=ON -DTARNBY_BUILD_BENCH=OFF
  cmake --build "$SANITIZE_BUILD_DIR"
}
