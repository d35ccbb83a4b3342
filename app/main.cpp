#include "app/Form1.h"
#include "app/KvfApplication.h"
#include "app/PromptDialog.h"
#include "core/NoDumps.h"
#include "platform/DesktopServices.h"
#include "platform/xdg/ProgramFolder.h"

int main(int argc, char** argv)
{
    // Before any key or record is in memory.
    kvf::core::ForbidDumps();
    kvf::app::KvfApplication application(argc, argv);
    // The program ends when its main window closes (Form1 quits then), not when its last window hides.
    application.setQuitOnLastWindowClosed(false);
    kvf::app::DialogPrompter prompter;
    kvf::app::Form1 form(kvf::platform::MakeDesktopServices(), &prompter, application.arguments(),
                         kvf::platform::ProgramFolder());
    if (form.FormCreate() == kvf::app::Form1::StartOutcome::Quit) {
        return 0;
    }
    form.CreateSecondaryWindows();
    form.ShowAtStart();
    return application.exec();
}
