#!/usr/bin/env bash
# Builds the photo sets of the Similar Photos benchmark and calibration in OUT (default
# /tmp/tarnby-photo-set) from photographs that Debian's wallpaper packages ship, installing those
# packages when they are missing (bench only: the program does not need them). No photograph is
# kept in the repository.
#
#   bench/photo-set.sh [OUT]        (BUILD=build by default)
#
# The photographs and their licences (from each package's copyright file):
#   mate-backgrounds, nature/*.jpg                              GPL-2+
#   lomiri-wallpapers-16.04: aitzgorri, friends, life, picosdeeuropa, sunset (Aitzol Berasategi),
#     Picture_0B, Picture_1A (Trevor "Freespace"), Wine (Jakub Mede)          CC-BY-4.0
#   lomiri-wallpapers-16.04: analogpattern, free, greentock (Peter Nerlich), Bridge (Sander
#     Klootwijk), Dragonfly ("Bolly")                                          CC-BY-SA-4.0
#   lomiri-wallpapers-16.04: seeding (Clemens Engelhardt)                      CC0-1.0
#   lomiri-wallpapers-20.04: Kleiber (Lukas Baubkus)                           CC-BY-SA-3.0
# The packages' drawings and renders (abstract, desktop, Fossa, Infinite-Sea, umang, ...) are not
# photographs and are left out.
set -euo pipefail
OUT=${1:-/tmp/tarnby-photo-set}
BUILD=${BUILD:-build}
PACKAGES=(mate-backgrounds lomiri-wallpapers-16.04 lomiri-wallpapers-20.04)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

B=/usr/share/backgrounds
PHOTOS=(
  "$B"/mate/nature/{Aqua,Blinds,Dune,FreshFlower,Garden,GreenMeadow,LadyBird,RainDrops,Storm,TwoWings,Wood,YellowFlower}.jpg
  "$B"/{aitzgorri,friends,life,picosdeeuropa,sunset}_by_Aitzol_Berasategi.jpg
  "$B"/Picture_{0B,1A}_by_freespace.jpg "$B"/Wine_by_Jakkub_Mede.jpg
  "$B"/{analogpattern,free,greentock}_by_Peter_Nerlich.jpg
  "$B"/Bridge_by_Sander_Klootwijk.jpg "$B"/Dragonfly_by_Bolly.jpg
  "$B"/seeding_by_Clements_Engelhardt.jpg "$B"/Kleiber_by_Lukas_Baubkus.jpg
)
rm -rf "$OUT"
"$BUILD"/bench/make-photo-set "$OUT" "${PHOTOS[@]}"
