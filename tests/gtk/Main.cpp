// The GTK tests' entry point: a stand-in web browser for this process alone (a desktop entry for
// web addresses in a temporary XDG_DATA_HOME, chosen as the default in a temporary
// XDG_CONFIG_HOME, whose program records its argument), the state folder in a temporary
// XDG_STATE_HOME, then GTK on the X11 display in DISPLAY, or on the backend GDK_BACKEND names
// (tools/weston.sh gives the Wayland compositor's).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gtk/Toolkit.h"
#include "tests/gtk/Driver.h"

namespace tarvane::gtk::testing {

namespace {

std::string g_linkRecord;

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

// Everything the stand-in needs, under `root`.
void installBrowserStandIn(const std::filesystem::path& root) {
    g_linkRecord = (root / "links.txt").string();
    const std::filesystem::path program = root / "record-link";
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + g_linkRecord + "'\n");
    ::chmod(program.c_str(), 0755);
    writeFile(
        root / "data/applications/tarvane-test-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Tarvane test browser\nExec=" + program.string() +
            " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
            "NoDisplay=true\n");
    writeFile(root / "config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=tarvane-test-browser.desktop\n"
              "x-scheme-handler/http=tarvane-test-browser.desktop\n");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The program's journals of earlier runs, which undo offers, are this process's alone.
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
}

}  // namespace

std::string linkRecord() {
    return g_linkRecord;
}

}  // namespace tarvane::gtk::testing

// GTK, fontconfig and GLib keep caches for the process's life, which LeakSanitizer would
// report at exit; the program's own memory is checked by the unit and platform tests.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    char pattern[] = "/tmp/tarvane-gtk-tests-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    tarvane::gtk::testing::installBrowserStandIn(root);
    // No desktop around the test display: settings in memory, no accessibility bus.
    ::setenv("GSETTINGS_BACKEND", "memory", 0);
    ::setenv("GTK_A11Y", "none", 0);
    ::setenv("GDK_BACKEND", "x11", 0);
    if (!tarvane::gtk::initialiseGtk()) {
        std::fprintf(stderr,
                     "the GTK tests need a display: run them under Xvfb (DISPLAY) or "
                     "tools/weston.sh\n");
        std::filesystem::remove_all(root);
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
