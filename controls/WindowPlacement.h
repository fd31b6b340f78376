#pragma once

#include <QSize>
#include <QString>

class QWidget;
class TRuvoLocalSettings;

// A window's state and bounds in the local settings under prefix + "State", "Left", "Top", "Width", "Height".
// Without a stored state the window is centred on the screen at firstSize; otherwise it gets its stored bounds,
// kept reachable on the screen, and is maximised when it was (a minimised window comes back normal).
void RestoreWindowPlacement(QWidget& window, const TRuvoLocalSettings& settings, const QString& prefix,
                            QSize firstSize);
// Stores the state (0 normal, 1 minimised, 2 maximised), and the bounds when the window is normal.
void StoreWindowPlacement(const QWidget& window, TRuvoLocalSettings& settings, const QString& prefix);
