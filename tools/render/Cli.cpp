#include "Cli.h"

#include "Check.h"
#include "Findings.h"
#include "Render.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

namespace render {

namespace {

constexpr const char* kName = "chessreplay-render";
constexpr int kMinSpeed = 1, kMaxSpeed = 1000; // the window's speed field

void Synopsis(std::ostream& o) {
    o << "Использование: chessreplay-render ЗАПИСЬ -o ФАЙЛ.gif [--speed N] [--pictures ПАПКА]\n"
         "               chessreplay-render ЗАПИСЬ --at K -o ФАЙЛ.png [--pictures ПАПКА]\n";
}

void Help(std::ostream& o) {
    o << "ИМЯ\n"
         "    chessreplay-render — партия из записи в виде анимации GIF или картинки позиции "
         "PNG\n\n"
         "СИНТАКСИС\n"
         "    chessreplay-render ЗАПИСЬ -o ФАЙЛ.gif [--speed N] [--pictures ПАПКА]\n"
         "    chessreplay-render ЗАПИСЬ --at K -o ФАЙЛ.png [--pictures ПАПКА]\n\n"
         "ОПИСАНИЕ\n"
         "    Читает запись партии так же, как chessreplay, и воспроизводит ее по правилам\n"
         "    программы, без окна. Анимация показывает доску так, как ее рисует окно:\n"
         "    начальную позицию, затем каждый полуход в 25 кадрах и позицию после него,\n"
         "    которая держится секунду, как при автоматическом воспроизведении. Последняя\n"
         "    позиция держится три секунды, затем анимация начинается снова.\n"
         "    Воспроизведение останавливается в конце записи, на пустом полуходе (как в\n"
         "    окне) или перед полуходом с неверно указанной фигурой; об этом сообщается\n"
         "    словами chessreplay-check в стандартный поток ошибок.\n\n"
         "ПАРАМЕТРЫ\n"
         "    -o ФАЙЛ\n"
         "        Куда записать анимацию GIF (с --at — картинку PNG).\n"
         "    --speed N\n"
         "        Скорость анимации, как в окне: от 1 до 1000, по умолчанию 50. Кадр\n"
         "        длится 1000/N мс; в GIF время идет сотыми долями секунды: конец кадра\n"
         "        округляется до ближайшей сотой, но кадр длится не меньше 2 сотых\n"
         "        (более короткие браузеры показывают по 10 сотых).\n"
         "    --at K\n"
         "        Вместо анимации — доска после K полуходов, 0 — начальная позиция.\n"
         "    --pictures ПАПКА\n"
         "        Откуда брать 19 картинок доски и фигур. Без него — из папки данных\n"
         "        установленной программы (../share/chessreplay рядом с командой), а если\n"
         "        ее нет — из рабочей папки.\n"
         "    -h, --help\n"
         "        Эта справка.\n\n"
         "ЦВЕТА\n"
         "    Если цвета всех кадров умещаются в 256, GIF повторяет каждый пиксель точно.\n"
         "    Иначе кадр, чьи цвета умещаются в 256, получает свою точную таблицу цветов,\n"
         "    а остальные сводятся к общей таблице из 255 цветов (GifQuantizeBuffer из\n"
         "    giflib); об этом сообщается в стандартный поток ошибок.\n\n"
         "КОДЫ ВЫХОДА\n"
         "    0  запись воспроизведена до конца (с --at: картинка записана);\n"
         "    1  воспроизведение остановилось на неверно указанной фигуре, GIF записан\n"
         "       до нее;\n"
         "    2  запись не читается или не расшифровывается, картинки не загружаются,\n"
         "       неверные параметры, позиции K нет, файл не записывается или анимация\n"
         "       слишком велика (ее кадры заняли бы больше 256 МБ памяти; у партии из\n"
         "       40 ходов — около 12 МБ).\n";
}

int UsageError(std::ostream& err, const std::string& what) {
    err << kName << ": " << what << '\n';
    Synopsis(err);
    err << "Подробнее: chessreplay-render --help\n";
    return 2;
}

std::optional<int64_t> Number(std::string_view s) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

struct Options {
    std::string Record, Output, Pictures;
    int Speed = kDefaultSpeed;
    bool SpeedGiven = false;
    std::optional<int64_t> At;
};

bool WriteFile(const std::string& path, std::string_view bytes, std::ostream& err) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int error = errno;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok)
        err << kName << ": не удается записать файл " << path << ": "
            << std::strerror(ok ? errno : error) << '\n';
    return ok;
}

const char* FolderNote(const Options& o, const std::string& folder) {
    if (!o.Pictures.empty()) return "картинки читаются из папки, указанной в --pictures: ";
    if (!folder.empty()) return "картинки читаются из папки данных программы: ";
    return "картинки читаются из рабочей папки";
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::string& installedPictures, std::size_t maxStoredPixels) {
    Options o;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options || a.size() < 2 || a[0] != '-') {
            if (!o.Record.empty()) return UsageError(err, "лишний аргумент " + a);
            o.Record = a;
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        if (a == "-h" || a == "--help") {
            Help(out);
            return 0;
        }
        // "--speed N" or "--speed=N".
        std::string name = a, value;
        const std::size_t eq = a.find('=');
        if (eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        if (name != "-o" && name != "--speed" && name != "--at" && name != "--pictures")
            return UsageError(err, "неизвестный параметр " + a);
        if (eq == std::string::npos || name == a) {
            if (i + 1 >= args.size()) return UsageError(err, "после " + a + " нужно значение");
            value = args[++i];
        }
        if (name == "-o") {
            o.Output = value;
        } else if (name == "--pictures") {
            o.Pictures = value;
        } else if (name == "--speed") {
            const auto n = Number(value);
            if (!n || *n < kMinSpeed || *n > kMaxSpeed)
                return UsageError(err, "скорость --speed — целое число от 1 до 1000, а не \"" +
                                           value + "\"");
            o.Speed = static_cast<int>(*n);
            o.SpeedGiven = true;
        } else {
            const auto n = Number(value);
            if (!n || *n < 0)
                return UsageError(err, "--at — число полуходов от 0, а не \"" + value + "\"");
            o.At = *n;
        }
    }
    if (o.Record.empty()) return UsageError(err, "не указан файл записи партии");
    if (o.Output.empty()) return UsageError(err, "не указан выходной файл (-o ФАЙЛ)");
    if (o.At && o.SpeedGiven)
        return UsageError(err, "--speed задает скорость анимации, с --at он не нужен");

    std::string bytes;
    if (!checkrecord::ReadRecordFile(o.Record, bytes, err)) return 2;
    chess::TGameState g;
    if (!DecodeRecord(bytes, g)) {
        err << checkrecord::Diagnose(o.Record, bytes).Lines;
        return 2;
    }
    view::TPictureSet pictures;
    const std::string folder = PictureFolder(o.Pictures, installedPictures);
    try {
        LoadPictures(pictures, folder);
    } catch (const platform::Exception& e) {
        err << kName << ": " << e.what() << '\n'
            << kName << ": примечание: " << FolderNote(o, folder) << folder << '\n';
        return 2;
    }
    // Where the replay stopped early, in the checker's words; an empty
    // half-move after which nothing follows is the record's end.
    const auto tellStop = [&](const ReplayEnd& end) {
        if (end.How == Stop::End) return;
        const checkrecord::Findings f = checkrecord::Diagnose(o.Record, bytes);
        if (end.How == Stop::WrongPiece || !f.Result.ReachesEnd) err << f.Lines;
    };

    if (o.At) {
        const ReplayEnd end = Replay(g, *o.At);
        if (end.Played < *o.At) {
            err << kName << ": --at " << *o.At
                << ": такой позиции нет, воспроизведение доходит до --at " << end.Played << '\n';
            tellStop(end);
            return 2;
        }
        const std::string png = EncodePng(*DrawPosition(g, pictures));
        if (png.empty()) {
            err << kName << ": не удается закодировать PNG\n";
            return 2;
        }
        return WriteFile(o.Output, png, err) ? 0 : 2;
    }

    Animation a;
    try {
        a = RenderGif(g, pictures, o.Speed, maxStoredPixels);
    } catch (const TooLarge&) {
        err << kName << ": анимация слишком велика: ее кадры заняли бы больше "
            << maxStoredPixels * 4 / (1 << 20) << " МБ памяти (у партии из 40 ходов — около "
            << "12 МБ); файл " << o.Output << " не записан. Позицию после любого полухода "
            << "можно сохранить в PNG: --at K\n";
        return 2;
    }
    if (a.QuantizedFrames > 0)
        err << kName << ": в кадрах больше 256 цветов; приблизительные цвета (таблица из 255 "
            << "цветов, GifQuantizeBuffer из giflib) в кадрах: " << a.QuantizedFrames << " из "
            << a.Frames << '\n';
    if (!WriteFile(o.Output, a.Gif, err)) return 2;
    tellStop(a.End);
    return a.End.How == Stop::WrongPiece ? 1 : 0;
}

} // namespace render
