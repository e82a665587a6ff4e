// The image of a node type in the infrastructure trees, by the "/decl/"
// path under which the skin keeps it (drawn by skin_images_tool as
// "node_<name>.png"), for a column's "decoration". One table for every page
// that shows such a tree; any thread.
#pragma once

#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QString>

namespace ui {

// A machine that is a template has an image of its own. A value outside
// MobType answers an empty path: the row shows no image.
QString NodeTypeImage(MobType::Type type, bool isTemplate = false);

} // namespace ui
