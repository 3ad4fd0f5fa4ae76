/*
 * Declares the modal editor of the work coordinates and its template number.
 */
#pragma once

#include "app/dialogs/work_coordinate_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kWorkCoordinateTemplate = 263;

int ShowWorkCoordinateDialog(WindowHandle owner, WorkCoordinateModel& model);

}  // namespace korvel
