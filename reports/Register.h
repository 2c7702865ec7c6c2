#pragma once
// Puts the report screens into the main window's screen table and routes the report
// preview's dialogs through the message seam.

void RegisterReportScreens();
