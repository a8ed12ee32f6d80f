// Turns the icon pictures into arrays of ready pixels, compiled into the program: decoding a PNG
// at start-up, and finding which image plugin reads it, come before the window is shown.
//
// usage: icon_pixels OUT PNG...
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT PNG...\n", argv[0]);
        return 2;
    }
    std::string text =
        "// Made by icon_pixels from the icon pictures at build time.\n"
        "#include <cstdint>\n\nnamespace {\n\n";
    std::string table;
    char word[32];
    for (int i = 2; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "icon_pixels: %s is no square picture\n", argv[i]);
            return 1;
        }
        // The format a raster pixmap keeps, so that making the pixmap is a plain copy.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        const std::string size = std::to_string(image.width());
        text += "const std::uint32_t kIcon" + size + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                std::snprintf(word, sizeof word, "%s0x%08x,", x % 8 ? " " : "\n    ",
                              static_cast<unsigned>(line[x]));
                text += word;
            }
        }
        text += "\n};\n\n";
        table += "    {" + size + ", kIcon" + size + "},\n";
    }
    text +=
        "struct IconPicture {\n    int size;\n    const std::uint32_t* pixels;\n};\n\n"
        "const IconPicture kIconPictures[] = {\n" +
        table + "};\n\n}  // namespace\n";

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
