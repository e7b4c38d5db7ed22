#pragma once

#include <QString>

// The sample land survey package grown to about the given size the way users' packages
// grow: more plots, each with its uses and contours as the sample's plots have them,
// their designations and coordinates varied. Written to path; returns its rows.
int writeScaledSample(const QString& path, qint64 bytes);

// The sample package shipped beside the program.
QString samplePackagePath();
