// Owners of the Win32 handles the front end creates: a GDI object, a memory device context and a
// find handle, each closed exactly once by its owner. Depends on <windows.h> only.
#pragma once

#include <windows.h>

#include <utility>

namespace tarvane::win32 {

// Owns one GDI object (font, brush, ...) made by a Create call.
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

}  // namespace tarvane::win32
