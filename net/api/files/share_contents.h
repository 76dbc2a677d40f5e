#pragma once

#include "session.h"

#include "qellib/variant.h"

#include <optional>
#include <string>

// Listings of shared folders for GETCONTENTS: element 0 empty, then the
// folders, then the files, each level in the order the folder search gives.
// A listing is no larger than the CONTENTS body an asker accepts, and a
// recursive one is walked within the bounds of a walk of the shares (entries
// looked at, time; library().shareWalkBounds); past them it is given up
// where it stands, never built whole. A listing of one level has no time
// bound: its folder is read once, however long that takes.
namespace qel {

// The entries of the local folder `folder`: without `subDirs` each entry is
// "\" + name (+ "\" for a folder); with it, `prefix` + its path relative to
// `folder` (+ "\"). Only folders and regular files are listed, and no link
// leading out of `folder`; a folder reached again by a link is listed but not
// walked twice. A missing folder lists as element 0 alone; none past the
// bounds. A recursive listing lets events run as it goes.
std::optional<StringArray> listFolder(std::string folder, bool subDirs,
                                      const std::string& prefix = {});

// The listing of a wire path of the node's shares. Sharing nothing, or a
// path the resolver refuses or that is no folder, gives element 0 alone.
// Several shares: the root lists "\" + name + "\" per share, or with
// `subDirs` each share as name + "\" followed by its recursive entries under
// that prefix; a recursive listing below a share's root keeps the path from
// the root ("Music\Rock\Album\x"). None past the bounds.
std::optional<StringArray> getShareContents(const Session& own, const std::string& remotePath,
                                            bool subDirs);

}  // namespace qel
