// Owners of the Win32 handles the backend creates: GDI objects and regions, device contexts and
// the objects selected into them, file and find handles and libraries loaded by name, each given
// back exactly once by its owner. Depends on <windows.h> and this backend's failure path only.
#pragma once

#include <windows.h>

#include <utility>

#include "base/Failure.h"
#include "platform/win32/Wide.h"

namespace tarvane::win32 {

// Owns one GDI object (font, brush, region, ...) made by a Create call.
template <class Handle>
class GdiObject {
  public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) noexcept : m_handle(handle) {}
    ~GdiObject() { reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }

    Handle get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }
    // Gives the object up to a new owner that deletes it itself (a window takes its region).
    Handle release() noexcept { return std::exchange(m_handle, nullptr); }
    void reset() noexcept {
        if (m_handle != nullptr) {
            DeleteObject(m_handle);
            m_handle = nullptr;
        }
    }

  private:
    Handle m_handle = nullptr;
};

using Font = GdiObject<HFONT>;
using Region = GdiObject<HRGN>;

// A rectangular region; throws when the system has no memory for it.
inline Region rectangleRegion(int left, int top, int right, int bottom) {
    Region region(CreateRectRgn(left, top, right, bottom));
    if (!region) {
        throw Failure(texts::kOutOfMemory);
    }
    return region;
}

// Owns a memory device context compatible with the screen, made by CreateCompatibleDC.
class MemoryDc {
  public:
    MemoryDc() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() {
        if (m_dc != nullptr) {
            DeleteDC(m_dc);
        }
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const noexcept { return m_dc; }

  private:
    HDC m_dc;
};

// Owns a device context of a window (the screen's for nullptr) got by GetDC.
class WindowDc {
  public:
    explicit WindowDc(HWND hwnd) : m_hwnd(hwnd), m_dc(GetDC(hwnd)) {
        if (m_dc == nullptr) {
            throw Failure(texts::kOutOfMemory);
        }
    }
    ~WindowDc() { ReleaseDC(m_hwnd, m_dc); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return m_dc; }

  private:
    HWND m_hwnd;
    HDC m_dc;
};

// Selects a GDI object into a device context for one scope, and the one before back at its end.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(m_dc, m_old); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Owns one handle of CreateFileW.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) noexcept
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~FileHandle() {
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }

  private:
    HANDLE m_handle;
};

// Owns one search handle of FindFirstFileW.
class FindHandle {
  public:
    FindHandle() = default;
    explicit FindHandle(HANDLE handle) noexcept : m_handle(handle) {}
    ~FindHandle() { close(); }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    FindHandle(FindHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    FindHandle& operator=(FindHandle&& other) noexcept {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }

    HANDLE get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }
    void close() noexcept {
        if (m_handle != INVALID_HANDLE_VALUE) {
            FindClose(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// A DLL loaded by name when first needed, so that a missing one is a failure of the call that
// needs it instead of a program that does not start; given back when its owner ends.
class Library {
  public:
    explicit Library(const char* name) noexcept : m_name(name) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }

    // Loads the library on the first call that finds it and keeps it; throws Failure with the
    // system's description when the library or the entry point cannot be loaded.
    template <class Function>
    Function* entry(const char* function) {
        // Casting through void(*)() is the form of conversion the compiler accepts between
        // unrelated function types.
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(address(function)));
    }

  private:
    FARPROC address(const char* function) {
        if (m_module == nullptr) {
            m_module = LoadLibraryA(m_name);
            if (m_module == nullptr) {
                throwSystemFailure(GetLastError());
            }
        }
        FARPROC found = GetProcAddress(m_module, function);
        if (found == nullptr) {
            throwSystemFailure(GetLastError());
        }
        return found;
    }

    const char* m_name;
    HMODULE m_module = nullptr;
};

}  // namespace tarvane::win32
