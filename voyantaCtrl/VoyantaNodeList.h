// The node lists of the account client's answers (groups, friends, contacts):
// nodes linked by `next`, valid during the callback. A corrupt list may lead
// back to a node already seen; the walk ends there instead of running on.
#pragma once

#include <QSet>

namespace VoyantaNodeList {

// Calls `visit(node)` once for each node from `first` until `next` is null
// or leads to a node already visited. Returns false when the list looped.
template <typename Node, typename Visit>
bool walk(Node* first, Visit visit)
{
    QSet<const void*> seen;
    for (Node* node = first; node; node = node->next) {
        if (seen.contains(node))
            return false;
        seen.insert(node);
        visit(node);
    }
    return true;
}

} // namespace VoyantaNodeList
