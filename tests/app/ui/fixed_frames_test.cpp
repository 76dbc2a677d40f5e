#include "app/ui/window_fixture.h"
#include "ui/download/download_status_window.h"
#include "ui/prompts/confirm_prompt.h"
#include "ui/prompts/incoming_prompt_window.h"

#include <functional>
#include <memory>

namespace tornel::test {
namespace {

using FixedFrameTest = WindowTest;

// The prompts and the download window keep one size: their frames carry a
// title and a close button, never a minimise or maximise button that would
// do nothing.
TEST_F(FixedFrameTest, FixedSizeWindowsOfferOnlyTheirCloseButton) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"access prompt", [&] { return std::make_unique<ui::frmConfirm>(state, context.screen); }},
        {"incoming-file prompt", [&] { return std::make_unique<ui::IncomingPromptWindow>(state); }},
        {"download window",
         [&] {
             return std::make_unique<ui::DownloadStatusWindow>(state, std::weak_ptr<cDownload>());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QWidget> window = c.make();
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the frame's buttons are chosen";
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    }
}

// Qt shows the program's name in a frame whose title is empty: the access
// prompt's frame carries a blank instead, so it shows no caption.
TEST_F(FixedFrameTest, TheAccessPromptsFrameShowsNoCaption) {
    ui::frmConfirm prompt(state, context.screen);
    EXPECT_FALSE(prompt.windowTitle().isEmpty());
    EXPECT_TRUE(prompt.windowTitle().trimmed().isEmpty()) << prompt.windowTitle().toStdString();
}

}  // namespace
}  // namespace tornel::test
