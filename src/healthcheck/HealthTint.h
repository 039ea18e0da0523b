// The colours the health check names for its areas, tips and verdicts, as the screens paint them
// (the health check screen and the dashboard's health card). Pure mapping.
#pragma once

#include "healthcheck/HealthScoreService.h"

#include <QColor>

QColor healthTintColor(HealthScoreService::Tint tint);
