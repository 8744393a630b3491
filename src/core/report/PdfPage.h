#pragma once
// One page of PDF drawn with cairo and saved through SafeFile: the flow test report and the
// graph captured as PDF both come this way.

#include <cairo.h>

#include <functional>
#include <string>

// Draws a page of `width` × `height` points with `draw` and writes it to `path`, replacing what
// is there once the file reads back as a whole one-page PDF; false, with
// cairo's or the file's reason in `error` (and SafeFile's code in `errorCode`, 0 for a drawing
// failure), leaves any file at `path` as it was.
bool WritePdfPage(double width, double height, const std::function<void(cairo_t*)>& draw,
                  const std::string& path, std::string& error, int* errorCode = nullptr);
