/*
 * Saves and restores a top-level window's state and bounds in the local settings, under keys built
 * from a prefix. The state is always written. The bounds are written only while the window is
 * normal, so a maximised or minimised window leaves the last normal bounds in place for the next
 * restore. On restore, any missing bound key falls back to the window's current geometry.
 */
#include "controls/WindowPlacement.h"

#include "storage/SettingsUnit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void RestoreWindowPlacement(QWidget& window, const TRuvoLocalSettings& settings, const QString& prefix, QSize firstSize)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int state = settings.GetValue(prefix + QLatin1String("State"), -1);
    // -1 means no State key was ever stored. With a 1920x1080 screen at (0, 0) and firstSize
    // 800x600, the window goes to (560, 240).
    if (state == -1) {
        window.resize(firstSize);
        window.move(screen.x() + (screen.width() - firstSize.width()) / 2,
                    screen.y() + (screen.height() - firstSize.height()) / 2);
        return;
    }
    int left = std::max(0, settings.GetValue(prefix + QLatin1String("Left"), window.x()));
    int top = std::max(0, settings.GetValue(prefix + QLatin1String("Top"), window.y()));
    const int width = settings.GetValue(prefix + QLatin1String("Width"), window.width());
    const int height = settings.GetValue(prefix + QLatin1String("Height"), window.height());
    // Keep the window reachable on this screen.
    left = std::min(left, screen.width() - 50);
    // Example: with a 1920-wide screen, a stored Left of 3000 becomes 1870, so 50 pixels of the
    // window stay on the screen.
    top = std::min(top, screen.height() - 50);
    window.resize(width, height);
    window.move(left, top);
    // The resize and move come first, so a maximised window has its normal bounds to return to.
    if (state == 2)
        window.setWindowState(Qt::WindowMaximized);
}

void StoreWindowPlacement(const QWidget& window, TRuvoLocalSettings& settings, const QString& prefix)
{
    const int state = window.isMinimized() ? 1 : window.isMaximized() ? 2 : 0;
    settings.SetValue(prefix + QLatin1String("State"), state);
    // Bounds of a minimised or maximised window are not its normal bounds, so the last normal ones
    // stay stored.
    if (state != 0)
        return;
    settings.SetValue(prefix + QLatin1String("Left"), window.x());
    settings.SetValue(prefix + QLatin1String("Top"), window.y());
    settings.SetValue(prefix + QLatin1String("Width"), window.width());
    settings.SetValue(prefix + QLatin1String("Height"), window.height());
}
