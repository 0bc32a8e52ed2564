#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace nv {

class FlexGrid;
class ResultSet;

/// What the view grid showed before a load: the bound result, the three
/// header rows and the column widths, so that a load the server never
/// answered (the link broke) can leave the rows as they were.
struct GridSnapshot {
    std::shared_ptr<ResultSet> result;
    QStringList captions, names, types;
    std::vector<int> widths;
};

/// The grid as it stands (a grid with fewer than three fixed rows gives no header).
GridSnapshot snapshotOf(const FlexGrid &grid);

/// Binds the snapshot's result again and puts its header rows and widths back.
void restoreSnapshot(const GridSnapshot &snapshot, FlexGrid &grid);

/// Only the header rows of a snapshot, over no rows: the columns a filter
/// can be given after a load that failed.
void restoreHeader(const GridSnapshot &snapshot, FlexGrid &grid);

} // namespace nv
