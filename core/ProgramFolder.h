#pragma once
// Where the program keeps its data (AppPath): beside the executable when that folder
// holds the program's own files (a build tree, a folder the shop copied the program to),
// also when it cannot be written (start-up then says so and stops); for an installed
// package, in the user's data folder ($XDG_DATA_HOME/kelvo), made on the first start
// from the delivered files, its user's only (folders 0700, the database 0600).

#include <QString>

// The folder holding the delivered files: Data/JQ_CardMgr.dat, default.jpg and the
// manual. Beside the executable in a build tree; <prefix>/share/kelvo when installed.
QString DeliveredFolder(const QString &exeDir);

// The program folder for an executable in exeDir; userDataDir is the user's data
// folder ($XDG_DATA_HOME, normally ~/.local/share).
QString ChooseProgramFolder(const QString &exeDir, const QString &userDataDir);

// Makes sure the program folder holds what the program needs, copying the delivered
// files it lacks (an existing database is never replaced). Returns an error text (also
// when the folder cannot be written), or an empty text when the folder is ready.
QString PrepareProgramFolder(const QString &folder, const QString &deliveredFolder);

// ChooseProgramFolder and PrepareProgramFolder for this process; `error` receives why
// the folder could not be made ready.
QString ProgramFolderOfThisRun(const QString &exeDir, QString *error);
