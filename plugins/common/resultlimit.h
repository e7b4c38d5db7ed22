#pragma once

// The most characters an import plug-in's result may hold: far below the largest string Qt can
// hold, with room for the copies the host makes.
constexpr int importResultLimit = 256 * 1024 * 1024;
