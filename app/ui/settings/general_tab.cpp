/*
 * The General settings tab holds a display-name box, the list of users with permanent grants with
 * a Remove button, and a button that opens the sharing view. listIDs and permanentGrants walk
 * allowedIDs with the same NeverExpires test in the same order, so list row r stands for
 * places[r]; removal relies on that match and lists again afterwards.
 */
#include "ui/settings/general_tab.h"

#include "core/log/guarded.h"
#include "core/permissions/grant_name.h"
#include "core/state/app_state.h"
#include "ui/views/view_switcher.h"

#include <vector>

namespace tornel::ui {

GeneralTab::GeneralTab(QWidget* parent, AppState& state, ViewSwitcher& views)
    : SettingsPage(parent),
      txtName(textBox(QStringLiteral("txtName"))),
      lstAllowed(listBox(QStringLiteral("lstAllowed"))),
      cmdRemoveAllowed(button(QStringLiteral("cmdRemoveAllowed"), QStringLiteral("&Remove"))),
      cmdShared(button(QStringLiteral("cmdShared"), QStringLiteral("C&hange"))),
      state_(state),
      views_(views) {
    QGridLayout* name = addSection({});
    name->addWidget(caption(QStringLiteral("Choose a name to display when requesting files:")), 0,
                    0);
    name->addWidget(txtName, 1, 0);

    QGridLayout* allowed =
        addSection(QStringLiteral("Allowed Users"), QStringLiteral("  (always have permission)"));
    lstAllowed->setMinimumHeight(96);
    // The list spans two rows beside Remove; row 1 takes the extra height, so the button stays at
    // the top.
    allowed->addWidget(lstAllowed, 0, 0, 2, 1);
    allowed->addWidget(cmdRemoveAllowed, 0, 1, Qt::AlignTop);
    allowed->setRowStretch(1, 1);

    QGridLayout* shared = addSection(QStringLiteral("Shared Folders"));
    shared->addWidget(caption(QStringLiteral("Choose the folders on your computer to share.")), 0,
                      0);
    shared->addWidget(cmdShared, 0, 1);
    // Column 0 stretches, which pushes Change to the right edge.
    shared->setColumnStretch(0, 1);
    finish(allowed);

    connect(cmdRemoveAllowed, &QPushButton::clicked, this, &GeneralTab::cmdRemoveAllowed_Click);
    connect(cmdShared, &QPushButton::clicked, this, &GeneralTab::cmdShared_Click);
}

namespace {

// The places in allowedIDs (from 1) of the permanent grants, in order: the
// users who always have permission, one line each. Timed grants, running
// or expired, are not listed.
std::vector<size_t> permanentGrants(const AppState& state) {
    std::vector<size_t> places;
    // The place is counted before the test, so it is the 1-based position among all entries: with
    // a timed, a permanent and a permanent entry, places is {2, 3}.
    size_t place = 0;
    for (const auto& entry : state.allowedIDs) {
        ++place;
        if (entry.item->NeverExpires) {
            places.push_back(place);
        }
    }
    return places;
}

}  // namespace

void GeneralTab::listIDs() {
    lstAllowed->clear();
    for (const auto& entry : state_.allowedIDs) {
        if (entry.item->NeverExpires) {
            addLine(*lstAllowed, grantName(state_, *entry.item));
        }
    }
}

void GeneralTab::cmdRemoveAllowed_Click() {
    guarded(state_.log, "cmdRemoveAllowed_Click", [&] {
        const int row = lstAllowed->currentRow();
        const std::vector<size_t> places = permanentGrants(state_);
        // No selection gives row -1; a row past the permanent grants finds nothing to remove.
        if (row < 0 || size_t(row) >= places.size()) {
            return;
        }
        // The row indexes the permanent grants only, so places maps it back to the entry's 1-based
        // place in allowedIDs.
        state_.allowedIDs.remove(places[size_t(row)]);
        listIDs();
    });
}

void GeneralTab::cmdShared_Click() {
    skipFailure([&] { views_.showSharing(); });
}

}  // namespace tornel::ui
