// Checks the built Tarvane.exe as a file: its version record, its PE headers and imports, its
// icon. Reads the file itself and never runs it.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs what windows.h declares first.
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/win32_e2e/Driver.h"

namespace tarvane {
namespace {

using e2e::g_program;

std::wstring versionString(const std::vector<char>& record, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
    if (!VerQueryValueW(record.data(), query.c_str(), &value, &length) || length == 0) {
        return L"(missing)";
    }
    // The length counts the terminating NUL.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramFile, CarriesItsVersionRecordInSimplifiedChinese) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(g_program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version record";
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(g_program.c_str(), 0, size, record.data()));

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {{L"FileVersion", L"1.00.0002"},
                   {L"ProductVersion", L"1.00.0002"},
                   {L"ProductName", L"Tarvane"},
                   {L"InternalName", L"Tarvane"}};
    for (const auto& s : strings) {
        EXPECT_EQ(versionString(record, s.name), s.value) << testing::PrintToString(s.name);
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(2, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(2, 0));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);
}

// The PE image as read from disk, with RVAs mapped to file offsets through the section table.
class PeFile {
  public:
    explicit PeFile(const std::wstring& path) : m_bytes(e2e::readFile(path).value_or("")) {}

    bool valid() const {
        if (m_bytes.size() < sizeof(IMAGE_DOS_HEADER)) {
            return false;
        }
        const auto* dos = at<IMAGE_DOS_HEADER>(0);
        return dos->e_magic == IMAGE_DOS_SIGNATURE &&
               static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) <=
                   m_bytes.size() &&
               nt()->Signature == IMAGE_NT_SIGNATURE;
    }
    const IMAGE_NT_HEADERS32* nt() const {
        return at<IMAGE_NT_HEADERS32>(static_cast<std::size_t>(at<IMAGE_DOS_HEADER>(0)->e_lfanew));
    }

    // The upper-cased names of the DLLs the directory `entry` lists: the import or the
    // delay-load import directory.
    std::set<std::string> importedDlls(int entry) const {
        std::set<std::string> names;
        const IMAGE_DATA_DIRECTORY& directory = nt()->OptionalHeader.DataDirectory[entry];
        if (directory.VirtualAddress == 0) {
            return names;
        }
        std::size_t offset = fileOffset(directory.VirtualAddress);
        const std::size_t step = entry == IMAGE_DIRECTORY_ENTRY_IMPORT
                                     ? sizeof(IMAGE_IMPORT_DESCRIPTOR)
                                     : sizeof(IMAGE_DELAYLOAD_DESCRIPTOR);
        for (; offset + step <= m_bytes.size(); offset += step) {
            const DWORD nameRva = entry == IMAGE_DIRECTORY_ENTRY_IMPORT
                                      ? at<IMAGE_IMPORT_DESCRIPTOR>(offset)->Name
                                      : at<IMAGE_DELAYLOAD_DESCRIPTOR>(offset)->DllNameRVA;
            if (nameRva == 0) {
                break;
            }
            std::string name(&m_bytes[fileOffset(nameRva)]);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            names.insert(name);
        }
        return names;
    }

  private:
    template <class T>
    const T* at(std::size_t offset) const {
        return reinterpret_cast<const T*>(m_bytes.data() + offset);
    }
    std::size_t fileOffset(DWORD rva) const {
        const IMAGE_NT_HEADERS32* headers = nt();
        const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const char*>(&headers->OptionalHeader) +
            headers->FileHeader.SizeOfOptionalHeader);
        for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
            const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) {
                return rva - section->VirtualAddress + section->PointerToRawData;
            }
        }
        return m_bytes.size() - 1;  // the last byte, read as an empty name
    }

    std::string m_bytes;
};

TEST(ProgramFile, IsA32BitGuiProgramThatImportsOnlyWindowsOwnDlls) {
    const PeFile pe(g_program);
    ASSERT_TRUE(pe.valid()) << "not a PE file";
    EXPECT_EQ(pe.nt()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(pe.nt()->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(pe.nt()->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    std::set<std::string> imported = pe.importedDlls(IMAGE_DIRECTORY_ENTRY_IMPORT);
    const std::set<std::string> delayed = pe.importedDlls(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    imported.insert(delayed.begin(), delayed.end());
    std::string found;
    for (const std::string& name : imported) {
        found += name + " ";
    }
    RecordProperty("imports", found);
    ASSERT_TRUE(imported.count("KERNEL32.DLL") && imported.count("USER32.DLL"))
        << "imports read: " << found;
    // shell32 and comdlg32 are loaded by name when first called, so that a missing one is a
    // failure the program reports rather than a program that does not start.
    EXPECT_EQ(imported.count("SHELL32.DLL"), 0u) << found;
    EXPECT_EQ(imported.count("COMDLG32.DLL"), 0u) << found;
    const std::set<std::string> system{"ADVAPI32.DLL", "COMCTL32.DLL", "GDI32.DLL",
                                       "KERNEL32.DLL", "MSVCRT.DLL",   "USER32.DLL"};
    for (const std::string& name : imported) {
        EXPECT_TRUE(system.count(name)) << name << " is not one of Windows' own DLLs";
    }
}

#pragma pack(push, 2)
struct IconDirectoryEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved, type, count;
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

BOOL CALLBACK firstGroup(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    *reinterpret_cast<HRSRC*>(param) = FindResourceW(module, name, RT_GROUP_ICON);
    return FALSE;
}

TEST(ProgramFile, HoldsA32By32Icon) {
    HMODULE image = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    bool found32 = false;
    // The first icon group is the program's icon.
    HRSRC group = nullptr;
    EnumResourceNamesW(image, RT_GROUP_ICON, &firstGroup, reinterpret_cast<LONG_PTR>(&group));
    ASSERT_NE(group, nullptr) << "no icon group";
    const auto* directory =
        static_cast<const IconDirectory*>(LockResource(LoadResource(image, group)));
    ASSERT_NE(directory, nullptr);
    for (WORD i = 0; i < directory->count; ++i) {
        found32 =
            found32 || (directory->entries[i].width == 32 && directory->entries[i].height == 32);
    }
    EXPECT_TRUE(found32) << "the icon group has no 32x32 image";
    FreeLibrary(image);

    HICON large = nullptr;
    EXPECT_EQ(ExtractIconExW(g_program.c_str(), 0, &large, nullptr, 1), 1u);
    if (large != nullptr) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(large, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(SM_CXICON));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(large);
    }
}

}  // namespace
}  // namespace tarvane
