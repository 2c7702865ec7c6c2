#pragma once
// A grid column of a report screen in one line.

#include "core/DBGridEh.h"

namespace reports {

inline GridColumn Column(const char *field, const char *title, int width,
                         GridColumn::Footer footer = GridColumn::NoFooter, const char *format = "", bool right = false)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.footer = footer;
    c.format = QString::fromLatin1(format);
    if (right)
        c.align = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

} // namespace reports
