// A throw-away home for the bench programs: HOME and the XDG folders point into a fresh temporary
// folder for the life of the object, so a run never reads or writes the real settings, quarantine
// or Trash. The folder is removed at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class BenchHome {
public:
    BenchHome()
    {
        char pattern[] = "/tmp/tarnby-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = pattern;
        const std::string home = dir_ + "/home";
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_CACHE_HOME", home + "/.cache");
        set("XDG_STATE_HOME", home + "/.local/state");
    }
    ~BenchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string home() const { return dir_ + "/home"; }

private:
    static void set(const char* name, const std::string& path)
    {
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
    std::string dir_;
};

// A path as the bench lines print it: "\" as "\\", TAB as "\t", newline as "\n", other bytes as they are.
inline std::string benchEscaped(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}
