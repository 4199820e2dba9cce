// Build-time generator: writes the program's launcher icons into a hicolor tree,
// OUT/hicolor/<n>x<n>/apps/ID.png for 48 to 256 pixels and OUT/hicolor/scalable/apps/ID.svg,
// all from the window icon's drawing.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "lib/icon_art.hpp"

// The exit status is 2 for a wrong argument count, 1 when a PNG cannot be saved, and 0 otherwise;
// the folders are made as needed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_icons OUT-DIR APP-ID\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string id = argv[2];
    for (const int size : {48, 64, 128, 256}) {
        const auto folder =
            out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        auto pixels = rotaly::iconPixels(size);
        // The pixbuf wraps `pixels` without copying it and has no destroy function, so the buffer
        // has to outlive the unref below. Each row is size * 4 bytes of 8-bit RGBA; at 48 pixels
        // that is 192 bytes per row.
        GdkPixbuf* image = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                    size, size, size * 4, nullptr, nullptr);
        GError* error = nullptr;
        const std::string path = (folder / (id + ".png")).string();
        // `error` is set only when saving fails, and it is freed on that path before returning.
        const bool saved = gdk_pixbuf_save(image, path.c_str(), "png", &error, nullptr);
        g_object_unref(image);
        if (!saved) {
            std::cerr << "make_icons: " << path << ": " << (error ? error->message : "failed")
                      << "\n";
            if (error) g_error_free(error);
            return 1;
        }
    }
    // The scalable SVG is written once, after every PNG size has been saved.
    const auto scalable = out / "hicolor" / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    std::ofstream(scalable / (id + ".svg")) << rotaly::iconSvg();
    return 0;
}
