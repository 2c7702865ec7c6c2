#pragma once
// Puts the report screens into the main window's screen table and routes the report
// preview's dialogs through the message seam.

void RegisterReportScreens();

#include <QStringList>

// Pages of the built reports as PNG files in dir (PDF rendered by pdftoppm), for the
// screenshot command; returns the files written.
QStringList WriteReportSamples(const QString &dir);
