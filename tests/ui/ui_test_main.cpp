#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "components/application.h"
#include "runtime_directory.h"
#include "tests/support/child_process.h"
#include "ui_test_environment.h"

// Runs the desktop program's tests inside one application object, as the program does, with
// the default number separators so that every figure can be written down.
int main(int argc, char** argv) {
    // A test that needs file modes to hold starts this program again with this set (see
    // RunThisTestWithoutRoot), and it gives up root before anything else happens.
    if (std::getenv(korvala::testing::WithoutRootVariable) != nullptr) {
        const std::string failure = korvala::testing::DropRootPrivileges();
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            return 2;
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // As the program does, so that Qt leaves no runtime directory of its own behind.
    const korvala::PrivateRuntimeDirectory runtimeDirectory;
    korvala::components::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Korvala"));
    application.NumberSeparators = {};
    return RUN_ALL_TESTS();
}
