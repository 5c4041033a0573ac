// SceneFiles: loads the game's prepared scenes by their logical names
// ("main/MainScene.csb"). The node tree and the timeline are separate calls, as the game
// makes them; both come from one parse of the file, kept for the rest of the process.
//
// Files are found through FileUtils (the resource root, then the search paths).
// A file that is missing, unreadable, larger than SceneLimits allows or not a scene file
// is recorded as MissingAssets("file", logicalName) on every load, says why in the log
// on the first ("scene file NAME: ..."), and gives an empty node (no children) or an
// empty timeline: never null, never a failure. Callers that look up children in it get
// null from getChildByName (recorded as a missing node) and must check.
#pragma once

#include <memory>
#include <string>

#include "engine/timeline/SceneData.h"

namespace eng {

class Node;
class Timeline;

class SceneFiles {
public:
    // The file that holds a logical name: the one place this rule lives.
    static std::string fileFor(const std::string& logicalName);

    // A new node tree built from the file (autoreleased): Node, Sprite and Widget nodes
    // with the file's names, transforms, opacity, visibility, z orders and children.
    static Node* loadNode(const std::string& logicalName);
    // A new timeline of the file (autoreleased), to be run on the node it animates.
    static Timeline* loadTimeline(const std::string& logicalName);

    // A new node tree (autoreleased) from a parsed description.
    static Node* buildNode(const NodeDesc& desc);

    // The parsed file, or null when it is missing or broken (recorded like a load).
    static std::shared_ptr<const SceneData> data(const std::string& logicalName);

    // Forgets every parsed file (tests that rewrite files between loads).
    static void purgeCache();
};

}  // namespace eng
