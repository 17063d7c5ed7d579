// The reference for start-up time: a bare Qt window showing one 417 x 417
// picture from the working folder, placed where chessreplay shows its board.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {
class Picture : public QWidget {
public:
    explicit Picture(const QImage& image) : image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Picture w(QImage(argc > 1 ? argv[1] : "EmptyDesk.bmp").convertToFormat(QImage::Format_RGB32));
    w.setWindowTitle("minimal");
    w.move(238, 131);
    w.resize(417, 417);
    w.show();
    return app.exec();
}
