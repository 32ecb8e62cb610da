/*
 * Checks the resources inside the built program and the button face laid out from them. The
 * fixture reads the version block into memory and maps the program as a data file; the tests then
 * look up the version, icon, manifest and torch picture in these. The picture tests draw into
 * memory bitmaps and read pixels back, while the button test only compares rectangles.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "bit_btn.h"
#include "design/design_scale.h"
#include "design/unit1_design.h"
#include "glyph.h"
#include "screen.h"
#include "wide_text.h"

namespace korvala::win32 {
namespace {

// The program as built. Under Wine the build's path is a Unix one, which Wine shows as drive Z:.
std::wstring ProgramPath() {
    std::string path = KORVALA_EXE;
    if (!path.empty() && path.front() == '/') {
        // "/b/korvala.exe" becomes "Z:\b\korvala.exe"; a path that does not start with a slash is
        // passed on unchanged.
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
        // Mapped as data, the program's resources can be found without any of its code being run.
        module_ = LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when the module may not have been
        // loaded.
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    std::wstring VersionText(const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        // The eight hexadecimal digits are the language, 0419, and the code page, 04E3, which is
        // 1251 in decimal: the pair that the Translation entry is checked for below.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
        if (!VerQueryValueW(version_.data(), key.c_str(), &value, &length) || length == 0) {
            return L"(none)";
        }
        // The value points into version_; the returned string is a copy of it.
        return static_cast<const wchar_t*>(value);
    }

    // Raw bytes, not text. What VerQueryValueW finds points in here, so the buffer must not change
    // while such a pointer is in use.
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
    // MAKELONG takes the low word first, so this is 0x00010000: major 1 in the high word, minor 0
    // in the low one.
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
// Laid over the resource's bytes, so the two-byte packing matters: the entries begin at offset 6,
// where default alignment would put them at 8 and every field would be read from the wrong place.
struct IconGroup {  // GRPICONDIR
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST_F(ProgramResources, TheIconIsOne32By32PictureIn16Colours) {
    HRSRC found = FindResourceW(module_, L"MAINICON", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(module_, found)));
    // Must hold before entries[0] is read; the struct declares room for one entry only.
    ASSERT_EQ(group->count, 1);
    EXPECT_EQ(group->entries[0].width, 32);
    EXPECT_EQ(group->entries[0].height, 32);
    EXPECT_EQ(group->entries[0].colours, 16);
    EXPECT_EQ(group->entries[0].bitsPerPixel, 4);
}

TEST_F(ProgramResources, TheManifestDeclaresTheProgramDpiAware) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    // The resource has no closing null to rely on, so its length comes from SizeofResource.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module_, found))),
                               SizeofResource(module_, found));
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                            "WindowsSettings\">true</dpiAware>"),
              std::string::npos);
}

// The torch's lower-left pixel is white, and every white pixel lets the ground show through.
TEST_F(ProgramResources, TheTorchsLowerLeftColourIsTransparent) {
    const TGlyph torch(L"TORCH", 96, module_);
    ASSERT_FALSE(torch.Empty());
    ASSERT_EQ(torch.Width(), 20);
    ASSERT_EQ(torch.Height(), 18);
    EXPECT_EQ(torch.TransparentColour(), RGB(255, 255, 255));

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, since a new memory context holds a one-colour bitmap and
    // would give a monochrome one, in which red could not be told apart.
    HBITMAP ground = CreateCompatibleBitmap(screen, 20, 18);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, ground);
    const RECT all{0, 0, 20, 18};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    torch.Draw(dc, 0, 0);
    // Row 17 is the last of the 18, counted from the top. Red here means that the picture left the
    // ground untouched.
    EXPECT_EQ(GetPixel(dc, 0, 17), RGB(255, 0, 0));   // the lower-left corner
    EXPECT_EQ(GetPixel(dc, 19, 0), RGB(255, 0, 0));   // white elsewhere too
    EXPECT_NE(GetPixel(dc, 10, 16), RGB(255, 0, 0));  // the handle
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(red);
    DeleteObject(ground);
    DeleteDC(dc);
}

// The Linux program draws its "@2x" picture on a screen scaled by two; so does this one, from the
// same drawing, rather than showing the 1x one at half the size of everything round it.
TEST_F(ProgramResources, TheTorchIsItsDrawingAtTwiceTheSizeFrom192PixelsPerInch) {
    const struct {
        int pixelsPerInch;
        LONG width, height;
    } rows[] = {{96, 20, 18}, {144, 20, 18}, {191, 20, 18}, {192, 40, 36}, {288, 40, 36}};
    // The size goes in steps, not in proportion: 191 still gives 20 by 18, and 288 gives no more
    // than 192 does.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pixelsPerInch);
        const TGlyph torch(L"TORCH", row.pixelsPerInch, module_);
        EXPECT_EQ(torch.Width(), row.width);
        EXPECT_EQ(torch.Height(), row.height);
        EXPECT_EQ(torch.TransparentColour(), RGB(255, 255, 255));
    }

    // Drawn, not the 1x picture blown up.
    const TGlyph once(L"TORCH", 96, module_);
    const TGlyph twice(L"TORCH", 192, module_);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Room for both pictures side by side: 40 columns for the large one and 20 for the small one.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 60, 36);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, canvas);
    const RECT all{0, 0, 60, 36};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    twice.Draw(dc, 0, 0);
    once.Draw(dc, 40, 0);
    int differing = 0;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Each small pixel is set against the two by two block it would fill if doubled: (5,
            // 7) is compared with (42, 3). A picture that was merely enlarged would give no
            // difference at all.
            differing += GetPixel(dc, x, y) != GetPixel(dc, 40 + x / 2, y / 2) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 0);
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
}

// The Scan button's face on the screens a user meets, with its real picture and caption: the
// focus rectangle, which inverts what it is drawn on, stays inside the frame and off them both.
TEST_F(ProgramResources, TheScanButtonsFocusRectangleGoesRoundItsPictureAndCaption) {
    const design::TControlDesign& button = design::Unit1Design.BitBtn1.Control;
    const std::wstring caption = Widen(design::Unit1Design.BitBtn1.Caption);
    for (const int pixelsPerInch : {96, 120, 144, 192, 240}) {
        SCOPED_TRACE(pixelsPerInch);
        const design::TBounds bounds = design::ScaleBounds(button.Bounds, pixelsPerInch);
        const TGlyph torch(L"TORCH", pixelsPerInch, module_);
        const UniqueFont font = CreateDesignFont(design::Unit1Design.Form1.Font, pixelsPerInch);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font.get());
        SIZE text{};
        // The caption is measured in the form's font at this scale, so the layout gets the size
        // the text really takes.
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
        SelectObject(dc, previous);
        DeleteDC(dc);
        for (const bool pushed : {false, true}) {
            SCOPED_TRACE(pushed ? "pushed" : "not pushed");
            const RECT item{0, 0, bounds.Width, bounds.Height};
            const TBitBtnFace face =
                BitBtnFace(item, {torch.Width(), torch.Height()}, text, pixelsPerInch, pushed);
            EXPECT_EQ(face.Glyph.right - face.Glyph.left, torch.Width());
            // A RECT's right edge lies outside it, so this leaves at least one free column between
            // picture and caption.
            EXPECT_LT(face.Glyph.right, face.Text.left);
            // The outline is drawn on its first and last rows and columns.
            EXPECT_GE(face.Focus.left, 2);
            EXPECT_GE(face.Focus.top, 2);
            EXPECT_LE(face.Focus.right, item.right - 2);
            EXPECT_LE(face.Focus.bottom, item.bottom - 2);
            for (const RECT& inside : {face.Glyph, face.Text}) {
                // Strict on all four sides. With a caption whose right is 50, its last column is
                // 49; a focus right of 51 draws its outline in column 50, just clear of it.
                EXPECT_LT(face.Focus.left, inside.left);
                EXPECT_LT(face.Focus.top, inside.top);
                EXPECT_GT(face.Focus.right, inside.right);
                EXPECT_GT(face.Focus.bottom, inside.bottom);
            }
        }
    }
}

}  // namespace
}  // namespace korvala::win32
