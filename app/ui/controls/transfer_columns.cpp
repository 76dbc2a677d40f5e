/*
 * Builds the downloads and uploads column sets, which differ only in the last header and the
 * Status column's design width. Each set is built once and shared.
 */
#include "ui/controls/transfer_columns.h"

namespace tornel::ui {

namespace {

using Holds = ListColumn::Holds;

constexpr Twips kFileDesign = 3200;
constexpr Twips kDownloadStatusDesign = 1200;
constexpr Twips kOtherDesign = 1000;

// Status has no usual widest value because its values are words; the peer column comes last.
std::vector<ListColumn> transferColumns(const QString& peer, Twips statusDesign) {
    return {
        {QStringLiteral("File"), kFileDesign, Holds::Names},
        {QStringLiteral("Status"), statusDesign, Holds::Values},
        {QStringLiteral("Progress"), kOtherDesign, Holds::Values, QStringLiteral("100%")},
        // Sizes step by 1024 and speeds by 1000, so these are their widest.
        {QStringLiteral("Size"), kOtherDesign, Holds::Values, QStringLiteral("1023.9 MB")},
        {QStringLiteral("Speed"), kOtherDesign, Holds::Values, QStringLiteral("999.9 KB/s")},
        {peer, kOtherDesign, Holds::PeerNames},
    };
}

}  // namespace

const std::vector<ListColumn>& downloadColumns() {
    // A function-local static is built on the first call only, and the returned reference stays
    // valid for the program's life.
    static const std::vector<ListColumn> columns =
        transferColumns(QStringLiteral("From"), kDownloadStatusDesign);
    return columns;
}

const std::vector<ListColumn>& uploadColumns() {
    static const std::vector<ListColumn> columns =
        transferColumns(QStringLiteral("To"), kOtherDesign);
    return columns;
}

}  // namespace tornel::ui
