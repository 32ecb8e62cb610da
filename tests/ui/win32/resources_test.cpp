#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "glyph.h"
#include "wide_text.h"

namespace korvala::win32 {
namespace {

// The program as built. Under Wine the build's path is a Unix one, which Wine shows as drive Z:.
std::wstring ProgramPath() {
    std::string path = KORVALA_EXE;
    if (!path.empty() && path.front() == '/') {
        path = "Z:" + path;
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
    }
    return Widen(path);
}

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring path = ProgramPath();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version information in " << Narrow(path);
        version_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, version_.data()));
        module_ = LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    std::wstring VersionText(const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
        if (!VerQueryValueW(version_.data(), key.c_str(), &value, &length) || length == 0) {
            return L"(none)";
        }
        return static_cast<const wchar_t*>(value);
    }

    std::string version_;
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, VersionInformationIsRussianInCodePage1251) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(version_.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);  // one language and code page, no more
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 1251);

    EXPECT_EQ(Narrow(VersionText(L"FileVersion")), "1.0");
    EXPECT_EQ(Narrow(VersionText(L"ProductVersion")), "1.1");
    EXPECT_EQ(Narrow(VersionText(L"FileDescription")), "Korvala for Windows");
    EXPECT_EQ(Narrow(VersionText(L"ProductName")), "Korvala for Windows");

    ASSERT_TRUE(VerQueryValueW(version_.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
struct IconGroupEntry {  // GRPICONDIRENTRY
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
};
struct IconGroup {  // GRPICONDIR
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST_F(ProgramResources, TheIconIsOne32By32PictureIn16Colours) {
    HRSRC found = FindResourceW(module_, L"MAINICON", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(module_, found)));
    ASSERT_EQ(group->count, 1);
    EXPECT_EQ(group->entries[0].width, 32);
    EXPECT_EQ(group->entries[0].height, 32);
    EXPECT_EQ(group->entries[0].colours, 16);
    EXPECT_EQ(group->entries[0].bitsPerPixel, 4);
}

TEST_F(ProgramResources, TheManifestDeclaresTheProgramDpiAware) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module_, found))),
                               SizeofResource(module_, found));
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                            "WindowsSettings\">true</dpiAware>"),
              std::string::npos);
}

// The torch's lower-left pixel is white, and every white pixel lets the ground show through.
TEST_F(ProgramResources, TheTorchsLowerLeftColourIsTransparent) {
    const TGlyph torch(L"TORCH", module_);
    ASSERT_FALSE(torch.Empty());
    ASSERT_EQ(torch.Width(), 20);
    ASSERT_EQ(torch.Height(), 18);
    EXPECT_EQ(torch.TransparentColour(), RGB(255, 255, 255));

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP ground = CreateCompatibleBitmap(screen, 20, 18);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, ground);
    const RECT all{0, 0, 20, 18};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    torch.Draw(dc, 0, 0);
    EXPECT_EQ(GetPixel(dc, 0, 17), RGB(255, 0, 0));   // the lower-left corner
    EXPECT_EQ(GetPixel(dc, 19, 0), RGB(255, 0, 0));   // white elsewhere too
    EXPECT_NE(GetPixel(dc, 10, 16), RGB(255, 0, 0));  // the handle
    SelectObject(dc, previous);
    DeleteObject(red);
    DeleteObject(ground);
    DeleteDC(dc);
}

}  // namespace
}  // namespace korvala::win32
