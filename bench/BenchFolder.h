// The Linux benchmarks' folders: a real temporary folder (tests/posix/TempFolder.h) holding
// `count` empty files with camera-like names, in tmpfs where there is one, so that the figures
// measure the program and the kernel's directory code, not a disk. Depends on that folder and
// base/Text only; nothing of a test framework.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Text.h"
#include "tests/posix/TempFolder.h"

namespace tarvane::bench {

class BenchFolder {
  public:
    explicit BenchFolder(int count) : m_count(count), m_text(m_folder.text()) {
        char name[64];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "IMG_20240611_%06d.jpg", i);
            m_folder.file(name);
        }
    }

    int count() const { return m_count; }
    const std::string& path() const { return m_folder.path(); }
    // The folder as the path box holds it after the search's first step: its path and a "/".
    const Text& text() const { return m_text; }

  private:
    // Made before the folder: the temporary folders go to tmpfs unless TMPDIR says otherwise.
    struct InTmpfs {
        InTmpfs() {
            if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
                ::setenv("TMPDIR", "/dev/shm", 0);
            }
        }
    };

    int m_count;
    InTmpfs m_tmpfs;
    posix::TempFolder m_folder;
    Text m_text;
};

}  // namespace tarvane::bench
