#include <QIcon>

#include "components/application.h"
#include "unit1.h"
#include "unit2.h"

using korvala::Form1;
using korvala::Form2;
using korvala::components::Application;
using korvala::components::TApplication;

int main(int argc, char** argv) {
    // Reads the locale's number separators on the way.
    TApplication application(argc, argv);
    Application->SetTitle(QStringLiteral("Korvala"));
    Application->setApplicationVersion(QStringLiteral(KORVALA_VERSION));
    Application->setWindowIcon(QIcon(QStringLiteral(":/korvala/pictures/korvala.xpm")));
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
