/*
 * Checks how the program starts, how its windows are laid out and how they follow a resize. Tests
 * of arguments, displays and start-up errors run the built program through RunProgram and compare
 * its exit code and output. Tests of the windows create them in the test process with
 * ProgramWindows and read Form1 and Form2 directly. The resize tests take the expected positions
 * from ScanButtonLeft and DriveSelectorLeft, so they check that the windows apply the rule, not
 * the rule's own figures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "components/application.h"
#include "core/current_directory.h"
#include "design/resize_rule.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using components::TAlign;
using components::TControl;
using testing::ProgramWindows;
using testing::TempTree;

TEST(StartUp, NamesTheProgramAndShowsTheDesignCaptions) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());

    EXPECT_EQ(components::Application->Title(), "Korvala");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "korvala");
    // Nothing is appended to the window titles.
    EXPECT_EQ(Form1->windowHandle()->title(), "Korvala");
    EXPECT_EQ(Form1->Caption(), "Korvala");
    // The spaces at both ends belong to the caption.
    EXPECT_EQ(Form2->Caption(), " Scan Tree Results ");
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form1->DirectoryListBox1->Directory(), tree.Root());
}

TEST(StartUp, WithNoDisplaySaysSoAndEndsPlainly) {
    testing::ProgramOptions noDisplay;
    // An empty value counts as unset here: the message expected below says that neither display
    // variable is set.
    noDisplay.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    const testing::ProgramRun run = testing::RunProgram(KORVALA_PROGRAM, {}, noDisplay);
    // Exit code 1 stands for a missing or unreachable display; the tests below expect 2 for wrong
    // usage and for a directory that cannot be opened.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError,
              "korvala: no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is "
              "set); korvala-scan scans without one\n");
}

// What the program was started with is read before Qt is asked for a display, so these hold
// with one, with none, and with one that cannot be reached.
const std::vector<std::vector<std::string>> kDisplays = {
    {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
    {"DISPLAY=:5799", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
    {"QT_QPA_PLATFORM=offscreen"},
};

// Runs the program with the given arguments and NAME=value settings. Some callers pick a row of
// kDisplays by its index, so the order of that list matters.
testing::ProgramRun RunKorvala(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment) {
    testing::ProgramOptions options;
    options.environment = environment;
    return testing::RunProgram(KORVALA_PROGRAM, arguments, options);
}

TEST(StartUp, HelpAndVersionArePrintedWhateverTheDisplay) {
    for (const auto& environment : kDisplays) {
        SCOPED_TRACE(environment[0]);
        const testing::ProgramRun help = RunKorvala({"--help"}, environment);
        EXPECT_EQ(help.exitCode, 0);
        // rfind with position 0 tries only the start of the output, so the result is 0 exactly
        // when the output begins with this text.
        EXPECT_EQ(help.standardOutput.rfind("Usage: korvala [--jobs N] [DIRECTORY]\n", 0), 0u)
            << help.standardOutput;
        EXPECT_NE(help.standardOutput.find("-j, --jobs N"), std::string::npos);
        EXPECT_EQ(help.standardError, "");
        const testing::ProgramRun version = RunKorvala({"--version"}, environment);
        EXPECT_EQ(version.exitCode, 0);
        // The version is joined to its neighbours as adjacent string literals, so the macro has to
        // expand to a literal.
        EXPECT_EQ(version.standardOutput, "korvala " KORVALA_VERSION "\n");
    }
}

TEST(StartUp, WrongUsageSaysWhatIsWrongAndHowToUseIt) {
    // Each message is what follows "korvala: " on the first line of the error output. 1025 is the
    // first number above the limit of 1024.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--progress"}, "unknown option '--progress'"},
        {{"-j"}, "option '-j' needs a number"},
        {{"--jobs", "1025"}, "the number of jobs must be from 0 to 1024, not '1025'"},
        {{"/", "/tmp"}, "only one directory can be given"},
    };
    for (const auto& environment : kDisplays) {
        // Four wrong usages under three display settings make twelve runs, all with the same
        // outcome: the arguments are judged before the display matters.
        for (const auto& row : cases) {
            SCOPED_TRACE(environment[0] + " " + row.arguments[0]);
            const testing::ProgramRun run = RunKorvala(row.arguments, environment);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(
                run.standardError.rfind(
                    "korvala: " + row.message + "\nUsage: korvala [--jobs N] [DIRECTORY]\n", 0),
                0u)
                << run.standardError;
            EXPECT_EQ(run.standardOutput, "");
        }
    }
}

TEST(StartUp, ADirectoryThatCannotBeOpenedIsNamedWithItsError) {
    const TempTree tree;
    // Row 2 selects the offscreen platform, which needs no display server, so the directory is the
    // only thing left to fail.
    const testing::ProgramRun run = RunKorvala({tree.Path("missing")}, kDisplays[2]);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardError, "korvala: " + tree.Path("missing") + ": File not found.\n");
}

// A display that is named but does not answer would make Qt abort.
TEST(StartUp, WithADisplayThatCannotBeOpenedSaysSoAndEndsPlainly) {
    // Row 1 names display :5799, which the expected message repeats; the two have to change
    // together.
    const testing::ProgramRun run = RunKorvala({}, kDisplays[1]);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError,
              "korvala: cannot open the display ':5799' to show its window on; korvala-scan scans "
              "without one\n");
}

// The program as a user starts it, with a directory, a job count and an option of Qt's; a plugin
// of the tests reports what came up and ends it.
TEST(StartUp, OpensOnTheDirectoryGivenAndPassesQtItsOwnOptions) {
    const TempTree tree;
    tree.Directory("sub dir");
    // QT_QPA_PLATFORM is emptied, so offscreen can come only from the -platform option, which
    // shows that Qt received it. The space in the directory name checks that the path stays one
    // argument.
    const testing::ProgramRun run =
        RunKorvala({"-j", "3", "-platform", "offscreen", tree.Path("sub dir")},
                   {"QT_QPA_PLATFORM=", "QT_PLUGIN_PATH=" KORVALA_TEST_PLUGINS,
                    "QT_QPA_GENERIC_PLUGINS=korvala-exit-when-shown"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "shown: Korvala\ndirectory: " + tree.Path("sub dir") + "\n");
}

// At the 96 pixels per inch of the test screen, every design figure is scaled by 96/120, edges
// rounded to the nearest pixel.
TEST(StartUp, LaysTheControlsOutAsDesigned) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    // The pixel figures below hold only at this resolution, so the test stops here at another one.
    ASSERT_EQ(Form1->Scale().ScreenPixelsPerInch(), 96);

    EXPECT_EQ(Form1->size(), QSize(202, 256));
    struct Row {
        const char* name;
        QWidget* control;
        QWidget* parent;
        TAlign align;
        // Counted among the children of one parent, which is why 0 appears for several controls.
        int tabOrder;
        QRect geometry;  // in the parent widget
    };
    // The rectangles fit together: Panel1 keeps one pixel free on each side, leaving 200 of 202
    // columns. Panel3 covers rows 1 to 213 and Panel2 starts at 214 with 41 rows, ending at 254 of
    // 0 to 255. Inside Panel3, 173 rows of Panel5 and 40 of Panel4 make its 213.
    const Row rows[] = {
        {"Panel1", Form1->Panel1, Form1, TAlign::alClient, 0, {0, 0, 202, 256}},
        {"Panel2", Form1->Panel2, Form1->Panel1, TAlign::alBottom, 0, {1, 214, 200, 41}},
        {"Panel3", Form1->Panel3, Form1->Panel1, TAlign::alClient, 1, {1, 1, 200, 213}},
        {"Panel4", Form1->Panel4, Form1->Panel3, TAlign::alBottom, 0, {0, 173, 200, 40}},
        {"Panel5", Form1->Panel5, Form1->Panel3, TAlign::alClient, 1, {0, 0, 200, 173}},
        {"DirectoryListBox1",
         Form1->DirectoryListBox1,
         Form1->Panel5,
         TAlign::alClient,
         0,
         {0, 0, 200, 173}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        EXPECT_EQ(TControl::Of(row.control)->Align(), row.align);
        EXPECT_EQ(TControl::Of(row.control)->TabOrder(), row.tabOrder);
        EXPECT_EQ(row.control->geometry(), row.geometry);
    }

    // The button's and the selector's lefts are the resize rule's; the rest is the design's.
    EXPECT_EQ(Form1->BitBtn1->parentWidget(), Form1->Panel2);
    EXPECT_EQ(Form1->BitBtn1->Top(), 6);
    // This width of 68, and the selector's 123 below, are the figures the resize tests pass to the
    // rule.
    EXPECT_EQ(Form1->BitBtn1->size(), QSize(68, 24));
    EXPECT_EQ(Form1->BitBtn1->text(), "Scan");
    EXPECT_EQ(Form1->BitBtn1->iconSize(), QSize(20, 18));
    EXPECT_EQ(Form1->DriveComboBox1->parentWidget(), Form1->Panel4);
    EXPECT_EQ(Form1->DriveComboBox1->Top(), 10);
    EXPECT_EQ(Form1->DriveComboBox1->Width(), 123);

    EXPECT_EQ(Form1->font().family(), "MS Sans Serif");
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
    EXPECT_EQ(Form1->font().pixelSize(), 11);
    EXPECT_EQ(Form1->DirectoryListBox1->font().pixelSize(), 11);

    EXPECT_EQ(Form2->size(), QSize(266, 95));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
    // Qt::Tool consists of several bits and testFlag asks for all of them, so a plain dialog would
    // not pass.
    EXPECT_TRUE(Form2->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(Form2->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(Form2->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(Form2->Memo1->geometry(), QRect(0, 0, 266, 95));
    const QFont memoFont = Form2->Memo1->font();
    EXPECT_EQ(memoFont.family(), "Arial");
    EXPECT_EQ(memoFont.pixelSize(), 14);
    EXPECT_TRUE(memoFont.bold());
    EXPECT_TRUE(memoFont.italic());
    EXPECT_EQ(Form2->Memo1->palette().color(QPalette::Text), QColor(128, 0, 128));
    EXPECT_TRUE(Form2->Memo1->isReadOnly());
    EXPECT_EQ(Form2->Memo1->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(Form2->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Form2->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(StartUp, TabGoesFromScanToTheDriveSelectorToTheDirectoryList) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    Form1->BitBtn1->setFocus();
    // The button comes last to check that Tab wraps round from the list to the start.
    const QWidget* expected[] = {Form1->DriveComboBox1, Form1->DirectoryListBox1, Form1->BitBtn1};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST(StartUp, TheTorchsLowerLeftColourIsTransparent) {
    const QPixmap glyph =
        components::GlyphWithTransparentColour(QStringLiteral(":/korvala/pictures/torch.xpm"));
    // Asserted because the pixels read below must lie inside the picture.
    ASSERT_EQ(glyph.size(), QSize(20, 18));
    const QImage pixels = glyph.toImage();
    // Column 0 of row 17, the last of 18, is the lower left pixel, whose colour is made
    // transparent wherever it occurs.
    EXPECT_EQ(qAlpha(pixels.pixel(0, 17)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(19, 0)), 0);          // white elsewhere too
    EXPECT_EQ(pixels.pixelColor(10, 16).alpha(), 255);  // the handle
    const QImage icon(QStringLiteral(":/korvala/pictures/korvala.xpm"));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_LE(icon.colorCount(), 16);
}

// The window is resized as a user would, to outer widths that include the frame the platform
// draws (two pixels a side off screen).
TEST(Resize, CentresTheButtonAndTheDriveSelectorByTheRule) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    // resize() takes the width without the frame, while the rule works on the outer width. With
    // two pixels a side the frame is 4, so an outer width of 260 needs resize(256, 300).
    const int frame = Form1->OuterWidth() - Form1->width();
    const QRect button = Form1->BitBtn1->geometry();
    const QRect selector = Form1->DriveComboBox1->geometry();
    // 263 to 265 cover odd and even neighbours. 120 is narrower than the selector's 123 pixels,
    // and 41 narrower than the button's 68 as well.
    for (const int width : {260, 263, 264, 265, 120, 41}) {
        SCOPED_TRACE(width);
        Form1->resize(width - frame, 300);
        // Lets pending resize and layout events run before the positions are read.
        QCoreApplication::processEvents();
        // The expected lefts are worked out from this width, so they mean nothing if the window
        // did not take it.
        ASSERT_EQ(Form1->OuterWidth(), width);
        EXPECT_EQ(Form1->BitBtn1->Left(), ScanButtonLeft(width, 68));
        EXPECT_EQ(Form1->DriveComboBox1->Left(), DriveSelectorLeft(width, 123));
        // Only the lefts move.
        EXPECT_EQ(Form1->BitBtn1->Top(), 6);
        EXPECT_EQ(Form1->BitBtn1->size(), button.size());
        EXPECT_EQ(Form1->DriveComboBox1->size(), selector.size());
        // The strips keep their heights at the bottom.
        EXPECT_EQ(Form1->Panel2->height(), 41);
        // QRect::bottom() is the last row inside the rectangle. Of rows 0 to 299, Panel1's edge
        // takes 299, so the strip ends at 298.
        EXPECT_EQ(Form1->Panel2->geometry().bottom(), 300 - 2);
    }
}

TEST(Resize, RunsWhenTheWindowIsFirstShown) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    // Nothing is resized here, so the lefts must already follow the rule from the first showing.
    EXPECT_EQ(Form1->BitBtn1->Left(), ScanButtonLeft(Form1->OuterWidth(), 68));
    EXPECT_EQ(Form1->DriveComboBox1->Left(), DriveSelectorLeft(Form1->OuterWidth(), 123));
}

}  // namespace
}  // namespace korvala
