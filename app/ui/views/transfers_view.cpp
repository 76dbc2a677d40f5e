/*
 * Shows downloads and uploads in two keyed lists, refreshes them every second through lists_, and
 * enables or disables eight action buttons according to the state of the selected downloads. The
 * timer calls updateLists. A change of selection calls setButtons. A button click picks its action
 * from the button's Tag, applies it to the selected downloads, and then calls setButtons again.
 * Download rows are matched to records in the application state by key, and a key with no record
 * disables most buttons. Uploads are judged only by the text in their status column.
 */
#include "ui/views/transfers_view.h"

#include "core/downloads/delete_download.h"
#include "core/downloads/download_manager.h"
#include "core/log/guarded.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "ui/controls/make_child.h"
#include "ui/controls/transfer_columns.h"
#include "ui/skin/skin.h"
#include "ui/skinned/button_images.h"
#include "ui/views/core_actions.h"
#include "ui/views/view_switcher.h"

#include <algorithm>

namespace tornel::ui {

namespace {

// Indexes into imgBtn, listed in the same order as the labels given to addActionButtons.
// setButtons enables buttons by these values, while imgBtn_Click chooses its action from each
// button's Tag instead.
enum Button {
    Status = 0,
    Stop = 1,
    File = 2,
    Folder = 3,
    Delete = 4,
    Clear = 5,
    Chat = 6,
    Resume = 7
};

// Also serves as the margin on every side of the lists, because layoutContent reads its margin
// back from lvDown's left edge.
constexpr Twips kListLeft = 165;
constexpr Twips kListTop = ViewWindow::kContentTop;
constexpr int kRefreshMs = 1000;
// Column of the upload list whose text anyUploadWithStatus and clearInactive compare with status
// words.
constexpr int kStatusColumn = 1;

// "\r" and the file name of each download, so the list starts with a line break.
std::string nameList(const std::vector<std::shared_ptr<cDownload>>& downloads) {
    std::string names;
    for (const auto& dl : downloads) {
        names += "\r" + getFileName(dl->remotePath);
    }
    return names;
}

}  // namespace

TransfersView::TransfersView(ViewSwitcher& switcher)
    : ViewWindow(QStringLiteral("frmTrans"), 2, switcher),
      lvDown(makeChild<KeyedListView>(this, QStringLiteral("lvDown"), lstIcons,
                                      downloadColumns())),
      lvUp(makeChild<KeyedListView>(this, QStringLiteral("lvUp"), lstIcons,
                                    uploadColumns())),
      timUpdate(makeChild<QTimer>(this)),
      lists_(switcher.state()) {
    // The labels appear in Button enum order, and each pairs with the number at the same place in
    // the last list.
    addActionButtons(QStringLiteral("transfers"), transferButtonTags(),
                     {QStringLiteral("Status Window"), QStringLiteral("Stop Transfer"),
                      QStringLiteral("Open File"), QStringLiteral("Open Folder"),
                      QStringLiteral("Delete File"), QStringLiteral("Clear Inactive"),
                      QStringLiteral("Chat with Sender"), QStringLiteral("Resume Transfer")},
                     {170, 650, 2160, 2640, 3120, 3705, 1605, 1125});
    // Each click passes the button's own Index, which imgBtn_Click uses to look up the Tag that
    // selects the action.
    for (PictureBox* button : imgBtn) {
        connect(button, &PictureBox::click, this,
                [this, button] { imgBtn_Click(button->Index()); });
    }
    // Several downloads can be acted on at once, but only one upload row can be selected.
    lvDown->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvUp->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDown->Move(kListLeft, kListTop);
    lvUp->setLeft(kListLeft);
    // Any change of download selection re-evaluates which buttons apply.
    connect(lvDown, &QTreeWidget::itemSelectionChanged, this, [this] { setButtons(); });
    connect(lvDown, &QTreeWidget::itemDoubleClicked, this, [this] { lvDown_DblClick(); });

    timUpdate->setObjectName(QStringLiteral("timUpdate"));
    timUpdate->setInterval(kRefreshMs);
    connect(timUpdate, &QTimer::timeout, this, [this] { updateLists(); });
    // updateLists runs every kRefreshMs, so rows and status cells can change between clicks, and
    // the action methods check status again when they act.
    timUpdate->start();

    // Nothing to act on until the first refresh.
    disableButtons(*this);
    layoutForm();
    layoutContent();
}

// lvDown fills the width minus the margin on both sides and takes 60% of the height below its top.
// lvUp sits one margin below it and fills the rest, less a bottom margin. Example with margin 165,
// top 500 and ScaleHeight 6000: lvDown is 3300 high, lvUp's top is 3965 and its height is 1870.
// The max calls keep sizes from going negative on a tiny window.
void TransfersView::layoutContent() {
    skipFailure([&] {
        const Twips margin = lvDown->Left();
        lvDown->setWidth(std::max<Twips>(0, ScaleWidth() - 2 * margin));
        lvDown->setHeight(std::max<Twips>(0, (ScaleHeight() - lvDown->Top()) * 0.6));
        lvUp->setTop(lvDown->Top() + lvDown->Height() + margin);
        lvUp->setHeight(std::max<Twips>(0, ScaleHeight() - lvUp->Top() - margin));
        lvUp->setWidth(lvDown->Width());
        lvDown->repaint();
        lvUp->repaint();
    });
}

void TransfersView::updateLists() {
    skipFailure([&] { lists_.updateTransfers(*lvDown, *lvUp, *this); });
}

// Keys whose record has left the state are dropped, so the result can be shorter than the
// selection, and it is empty when nothing is selected.
TransfersView::Downloads TransfersView::selectedDownloads() const {
    const AppState& state = switcher().state();
    Downloads selected;
    for (const std::string& key : lvDown->selectedKeys()) {
        if (state.downloads.exists(key)) {
            selected.push_back(state.downloads.item(key));
        }
    }
    return selected;
}

// Returns true for an empty selection, so callers check the selection count separately.
bool TransfersView::allSelectedKnown() const {
    const AppState& state = switcher().state();
    const std::vector<std::string> keys = lvDown->selectedKeys();
    return std::all_of(keys.begin(), keys.end(),
                       [&](const std::string& key) { return state.downloads.exists(key); });
}

// A key with no record fails the check at once. With nothing selected the loop never runs and the
// result is true.
bool TransfersView::allSelectedWithStatus(std::initializer_list<int32_t> states) const {
    const AppState& state = switcher().state();
    for (const std::string& key : lvDown->selectedKeys()) {
        if (!state.downloads.exists(key)) {
            return false;
        }
        const int32_t status = state.downloads.item(key)->Status();
        if (std::find(states.begin(), states.end(), status) == states.end()) {
            return false;
        }
    }
    return true;
}

// std::find compares each std::string status with the const char* texts by content, so string
// literals match. Returns false when the upload list has no rows.
bool TransfersView::anyUploadWithStatus(std::initializer_list<const char*> texts) const {
    for (const std::string& key : lvUp->keys()) {
        const std::string status = lvUp->cellText(key, kStatusColumn);
        if (std::find(texts.begin(), texts.end(), status) != texts.end()) {
            return true;
        }
    }
    return false;
}

// The selection-based buttons are set only when there are rows, at least one selection, and every
// selected key still has a record; otherwise disableButtons turns them all off. Clear is decided
// after either branch, so it can be on even after disableButtons.
void TransfersView::setButtons() {
    skipFailure([&] {
        const auto set = [this](int index, bool enabled) {
            setButtonImage(*imgBtn[size_t(index)], enabled, imgBtns, imgDisabled);
        };
        const size_t selected = lvDown->selectedKeys().size();
        // Stop also covers downloads that are still starting, while Status needs one that is
        // already pending or downloading.
        if (lvDown->rowCount() > 0 && selected > 0 && allSelectedKnown()) {
            set(Stop, allSelectedWithStatus({DL_Downloading, DL_Pending, DL_Starting}));
            set(Status, allSelectedWithStatus({DL_Downloading, DL_Pending}));
            // Delete, File and Folder need every selected download cancelled or complete. Chat
            // needs exactly one selected, and Resume needs all selected downloads cancelled.
            const bool finished = allSelectedWithStatus({DL_Cancelled, DL_Complete});
            set(Delete, finished);
            set(File, finished);
            set(Folder, finished);
            set(Chat, selected == 1);
            set(Resume, allSelectedWithStatus({DL_Cancelled}));
        } else {
            // Clear is set next. With nothing selected, allSelectedWithStatus is true, so Clear
            // turns on whenever the download list has rows. It also turns on whenever any upload
            // is complete, cancelled or failed routing.
            disableButtons(*this);
        }
        set(Clear, (lvDown->rowCount() > 0 && allSelectedWithStatus({DL_Cancelled, DL_Complete})) ||
                       anyUploadWithStatus({"Complete", "Cancelled", "Routing failed"}));
    });
}

void TransfersView::imgBtn_Click(int Index) {
    const ErrorLog& log = switcher().state().log;
    const QString tag = imgBtn.at(size_t(Index))->Tag();
    guarded(log, "imgBtn_Click", [&] {
        // This check covers only the download actions. Clear runs in its own guarded call below,
        // so finished uploads can be cleared while no downloads are listed.
        if (lvDown->rowCount() == 0) {
            return;
        }
        // An empty result makes every action below do nothing.
        const Downloads selected = selectedDownloads();
        if (tag == QLatin1String("stop")) {
            stopDownloads(selected);
        } else if (tag == QLatin1String("status")) {
            showStatusWindows(selected);
        } else if (tag == QLatin1String("chat")) {
            chatWithSenders(selected);
        } else if (tag == QLatin1String("file")) {
            for (const auto& dl : selected) {
                dl->openFile();
            }
        } else if (tag == QLatin1String("folder")) {
            for (const auto& dl : selected) {
                dl->openFolder();
            }
        } else if (tag == QLatin1String("delete")) {
            deleteFiles(selected);
        } else if (tag == QLatin1String("resume")) {
            resumeDownloads(selected);
        }
    });
    if (tag == QLatin1String("clear")) {
        guarded(log, "imgBtn_Click", [&] { clearInactive(); });
    }
    // Runs after every click so the buttons reflect the statuses the action just changed.
    setButtons();
}

void TransfersView::stopDownloads(const Downloads& selected) {
    AppState& state = switcher().state();
    const PromptAnswer answer = state.ui.prompts->messageBox(
        "Are you sure you want to stop downloading: \r" + nameList(selected), PromptButtons::YesNo,
        PromptIcon::Question, "Cancel");
    // Nothing changes unless the answer is Yes. The question lists every selected file name, one
    // per line.
    if (answer != PromptAnswer::Yes) {
        return;
    }
    // The downloads may have moved on while the question was open.
    for (const auto& dl : selected) {
        if (!isFinished(*dl)) {
            dl->cancelOp();
        }
    }
    checkPending(state);
}

// Downloads without a status window are skipped.
void TransfersView::showStatusWindows(const Downloads& selected) {
    for (const auto& dl : selected) {
        if (dl->statusWindow) {
            dl->statusWindow->showStatus(true);
        }
    }
}

void TransfersView::chatWithSenders(const Downloads& selected) {
    AppState& state = switcher().state();
    for (const auto& dl : selected) {
        // Only the first node returned is used, and only if its ID is non-empty, so a sender that
        // cannot be found opens no conversation.
        const std::vector<qel::typNodeInfo> found = session(state).getNodeInfo(dl->nodeID, true);
        if (!found.empty() && !found.front().ID.empty()) {
            state.ui.shell->newConv(found.front());
        }
    }
}

void TransfersView::deleteFiles(const Downloads& selected) {
    AppState& state = switcher().state();
    const PromptAnswer answer =
        state.ui.prompts->messageBox("Are you sure you wish to delete: \r" + nameList(selected),
                                     PromptButtons::YesNo, PromptIcon::Exclamation, "Delete");
    if (answer != PromptAnswer::Yes) {
        return;
    }
    // The downloads may have moved on while the question was open.
    for (const auto& dl : selected) {
        // Every selected download is passed on together with lvDown, whatever its status.
        deleteFinishedDownload(state, dl, lvDown);
    }
}

void TransfersView::resumeDownloads(const Downloads& selected) {
    AppState& state = switcher().state();
    for (const auto& dl : selected) {
        // Only cancelled downloads are resumed; any others in the selection are ignored.
        if (dl->Status() == DL_Cancelled) {
            resumeDownload(state, dl);
            // The record was replaced by a new one with a row of its own.
            if (!state.downloads.exists(dl->Key)) {
                removeDownload(state, *dl, lvDown);
            }
        }
    }
}

void TransfersView::clearInactive() {
    AppState& state = switcher().state();
    for (const std::shared_ptr<cDownload>& dl : state.downloads.snapshot()) {
        // Null entries in the snapshot are skipped.
        if (dl && isFinished(*dl)) {
            removeDownload(state, *dl, lvDown);
        }
    }
    // Only finished uploads go: removing a running one (uploading,
    // re-routing, not started yet) would cancel it.
    const std::vector<std::string> keys = lvUp->keys();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const std::string status = lvUp->cellText(*key, kStatusColumn);
        if (status == "Complete" || status == "Cancelled" || status == "Routing failed") {
            session(state).removeUpload(lvUp->tag(*key));
            lvUp->removeRow(*key);
        }
    }
}

// A finished download opens its file. An unfinished one shows its status window if it has one, and
// otherwise nothing happens. An empty list, or a current row with no record, does nothing.
void TransfersView::lvDown_DblClick() {
    AppState& state = switcher().state();
    guarded(state.log, "lvDown_DblClick", [&] {
        const std::string key = KeyedListView::keyOf(lvDown->currentItem());
        if (lvDown->rowCount() == 0 || !state.downloads.exists(key)) {
            return;
        }
        const std::shared_ptr<cDownload> dl = state.downloads.item(key);
        if (isFinished(*dl)) {
            dl->openFile();
        } else if (dl->statusWindow) {
            dl->statusWindow->showStatus(true);
        }
    });
}

}  // namespace tornel::ui
