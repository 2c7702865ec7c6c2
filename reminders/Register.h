#pragma once

// Adds the reminder screens to the screen table of the main window, and the check of
// what is due today that the main window runs after the login.
void RegisterReminderScreens();
