// The border and caption that a window manager puts around a captioned top-level window, drawn by
// the program where no window manager runs (a bare X server, as under xvfb-run): without them a
// dialog has no edge, and on a ground like that of the window beneath it seems not to be painted,
// the window beneath showing through. Internal to the platform layer.
#pragma once

#include <QPointer>
#include <QWidget>

namespace platform::detail {

class DrawnFrame : public QWidget {
public:
    // The frame of the top-level widget `client`, a window of its own just below it.
    explicit DrawnFrame(QWidget* client);

    // Takes the client's place, title and visibility.
    void Follow();
    // Puts the frame straight below the client (after the client was raised or lowered).
    void StackBelowClient();
    // The frame's rectangle for a client at `client` (screen coordinates).
    static QRect FrameRect(const QRect& client);
    // The close box in the frame's own coordinates.
    QRect CloseBox() const;

    // True on an X server where no window manager runs: nothing else frames the windows there.
    // Offscreen, each window is pictured alone and needs none.
    static bool WindowsGoBare();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<QWidget> m_client;
    bool m_dragging = false;
    bool m_closePressed = false;
    QPoint m_pressGlobal;
    QPoint m_clientStart;
};

}  // namespace platform::detail
