#pragma once
// The program's own images (drawn by images/make_images.cpp, committed as
// PNG and built into the program).

#include <QIcon>
#include <QPixmap>
#include <QString>

QPixmap shellPixmap(const QString& name);
QIcon shellIcon(const QString& name);
