// Export of the widget classes. Each plug-in library exports its widget class
// as a whole (constructor, destructor, meta-object, accessors, signals and the
// helpers); the plug-in class and everything else stay hidden.
#pragma once

#define VZM_DESIGNER_EXPORT __attribute__((visibility("default")))
