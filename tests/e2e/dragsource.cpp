// A drag source for the end-to-end tests: a small window that starts one drag when the mouse is pressed
// on it, carrying local files (as text/uri-list) or plain text, and prints the action the target took.
//   kvf_dragsource X Y --files PATH...   window at X,Y; drags the files
//   kvf_dragsource X Y --text TEXT       drags the text
// Prints "ready" once shown and "result copy|move|link|ignore" when the drag ended (the last answer of the
// target), then exits 3 s later.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QMimeData* data) : m_data(data)
    {
        setWindowTitle(QStringLiteral("kvf-dragsource"));
        setFixedSize(160, 80);
    }
    ~DragSource() override { delete m_data; }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

protected:
    void showEvent(QShowEvent*) override
    {
        std::puts("ready");
        std::fflush(stdout);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_data) {
            return;
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(m_data);
        m_data = nullptr; // the drag owns it now
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("result %s\n", name);
        std::fflush(stdout);
        // The target fetches the data after the drop; the drag's source serves it while it runs.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QMimeData* m_data;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || (args[3] != QLatin1String("--files") && args[3] != QLatin1String("--text"))) {
        std::fputs("usage: kvf_dragsource X Y --files PATH... | --text TEXT\n", stderr);
        return 2;
    }
    auto* data = new QMimeData;
    if (args[3] == QLatin1String("--files")) {
        QList<QUrl> urls;
        for (qsizetype i = 4; i < args.size(); ++i) {
            urls << QUrl::fromLocalFile(args[i]);
        }
        data->setUrls(urls);
    } else {
        data->setText(args[4]);
    }
    DragSource window(data);
    window.move(args[1].toInt(), args[2].toInt());
    window.show();
    return app.exec();
}
