/*
 * Defines the filter's constructor and destructor out of line; subclasses supply the filtering.
 */
#include "framework/ui/base/filter_action_base.h"

namespace framework {
namespace ui {

FilterActionBase::FilterActionBase(QObject* parent) : QObject(parent) {}

FilterActionBase::~FilterActionBase() = default;

} // namespace ui
} // namespace framework
