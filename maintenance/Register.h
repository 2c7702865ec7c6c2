#pragma once

// Adds the log viewer and the backup, restore and clearing screen to the screen table.
void RegisterMaintenanceScreens();
