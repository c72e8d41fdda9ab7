// Loading by name under Wine: a library and its entry points are found when first asked for, and
// a missing one is a failure with the system's own text instead of a program that does not start.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/Failure.h"
#include "platform/win32/Handles.h"

namespace tarvane {
namespace {

TEST(ByNameLoading, AMissingLibraryIsAFailureWithTheSystemsText) {
    win32::Library missing("tarvane-no-such-library.dll");
    try {
        missing.entry<void()>("Anything");
        ADD_FAILURE() << "a missing DLL loaded";
    } catch (const Failure& f) {
        EXPECT_FALSE(f.description().empty());
    }
    // Asked again, it is looked for again and fails again.
    EXPECT_THROW(missing.entry<void()>("Anything"), Failure);
}

TEST(ByNameLoading, AMissingEntryIsAFailureAndAPresentOneIsTheSystemsOwn) {
    win32::Library kernel32("kernel32.dll");
    EXPECT_THROW(kernel32.entry<void()>("TarvaneNoSuchEntry"), Failure);
    using TickCount = DWORD WINAPI();
    TickCount* tickCount = kernel32.entry<TickCount>("GetTickCount");
    ASSERT_NE(tickCount, nullptr);
    EXPECT_EQ(
        reinterpret_cast<void*>(tickCount),
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")));
}

TEST(ByNameLoading, ALibraryIsLoadedAtItsFirstEntryAndGivenBackAtItsEnd) {
    // A DLL that no part of the test program imports, so that only the Library loads it.
    ASSERT_EQ(GetModuleHandleW(L"comdlg32.dll"), nullptr) << "the test imports comdlg32.dll";
    {
        win32::Library comdlg32("comdlg32.dll");
        EXPECT_EQ(GetModuleHandleW(L"comdlg32.dll"), nullptr) << "loaded before it was needed";
        EXPECT_NE(comdlg32.entry<void()>("GetOpenFileNameA"), nullptr);
        EXPECT_NE(GetModuleHandleW(L"comdlg32.dll"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleW(L"comdlg32.dll"), nullptr) << "the library was not given back";
}

}  // namespace
}  // namespace tarvane
