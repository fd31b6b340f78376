#pragma once

#include <QCoreApplication>
#include <QString>

// A window text set in code rather than in a layout file; translated the same way, by its Finnish wording.
// The catalogue tools find these texts by the name of this function.
inline QString UiText(const char* finnish)
{
    return QCoreApplication::translate("Ruvo", finnish);
}
