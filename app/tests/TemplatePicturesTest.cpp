// The shipped template's pictures stay what they were: frames of "A Morning Visit" at fixed film
// times, rendered by the capture renderer on the film's clock, against references kept at a
// quarter of the size (each reference pixel the mean of a 4 x 4 block).
#include "app/tests/TemplateProgramFixture.h"

#include "content/PlotContent.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "manuscript/RenderTime.h"
#include "render/IRecordingPreview.h"
#include "render/RecorderBase.h"
#include "render/RecordingStates.h"
#include "render/RenderCaptureStorage.h"
#include "render/ShaderLibrary.h"
#include "render/Watermark.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/PixelReadback.h"
#include "engine/PngCodec.h"
#include "engine/ReadbackPixels.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using namespace qv;
using test::PageHost;
using test::StagePreview;

constexpr int W = 1280, H = 720, SHRINK = 4;
constexpr int FRAMES[] = {15, 140, 260};
const std::string kFolder = QV_TEST_FIXTURES "/template";

std::string Reference(int frame) { return kFolder + "/frame" + std::to_string(frame) + ".png"; }

engine::Image Shrunk(const engine::Image& full) {
    const int w = full.Width() / SHRINK, h = full.Height() / SHRINK;
    engine::Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int j = 0; j < SHRINK; ++j) {
                const engine::Color32* row = full.Row(y * SHRINK + j) + x * SHRINK;
                for (int i = 0; i < SHRINK; ++i) sum[0] += row[i].r, sum[1] += row[i].g, sum[2] += row[i].b;
            }
            constexpr int n = SHRINK * SHRINK;
            out.SetPixel(x, y, {static_cast<std::uint8_t>((sum[0] + n / 2) / n), static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                                static_cast<std::uint8_t>((sum[2] + n / 2) / n), 255});
        }
    }
    return out;
}

class TemplatePictures : public test::TemplateProgramFixture {
protected:
    void SetUp() override {
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
        StartStage("qv-template-pictures-", W, H, false, false);
    }

    void OpenTemplate() {
        ASSERT_TRUE(CopyTemplate().has_value()) << "the catalogue has the template";
        ASSERT_TRUE(OpenCopy()) << "the template's copy opens and is ready to play";
    }

    // The film on its clock through the capture renderer up to the last of FRAMES, as a recording
    // plays it; the pictures of FRAMES, full size.
    std::map<int, engine::Image> Play() {
        std::map<int, engine::Image> pictures;
        const int last = FRAMES[std::size(FRAMES) - 1];
        stage.preview->TogglePreview(false);
        stage.active = stage.capture;
        stage.capture->TogglePreview(true);
        stage.manual = true;
        engine::Time::SetCaptureDeltaTime(1.0f / RecorderBase::FRAMERATE);
        manager->StartPlayback(true, nullptr, nullptr);
        int rendered = 0;
        {
            engine::PixelReadback readBack(3);
            const RenderEvent::Handle hook = stage.capture->AddOnInternalPostRenderCallback([&] {
                RenderTime::UpdateCurrentTimeMS(1.0f / RecorderBase::FRAMERATE);
                const int frame = rendered++;
                if (std::find(std::begin(FRAMES), std::end(FRAMES), frame) == std::end(FRAMES)) return;
                readBack.RequestKept(*stage.capture->ActiveOutput(), [&pictures, frame](std::unique_ptr<engine::ReadbackPixels> rgba, int w, int h) {
                    std::vector<engine::Color32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
                    const auto bytes = rgba->Bytes();
                    std::memcpy(px.data(), bytes.data(), std::min(bytes.size(), px.size() * 4));
                    for (auto& p : px) p.a = 255;
                    pictures[frame] = engine::Image(w, h, std::move(px));
                });
            });
            while (manager->IsPlaybackRunning() && rendered <= last) {
                page->SendRaw(R"({"type":"frameShown"})");
                Frame();
            }
            readBack.Flush();
            stage.capture->RemoveOnPostRenderCallback(hook);
        }
        manager->StopPlayback();
        engine::Time::SetCaptureDeltaTime(0.0f);
        stage.manual = false;
        return pictures;
    }
};

// Writes the references after an intended change of the picture; look at them before keeping
// them. Run: app_tests --gtest_also_run_disabled_tests --gtest_filter='TemplatePictures.DISABLED_WriteReferences'
// With QV_TEMPLATE_PICTURES_FROM=DIR they are shrunk from full-size frameN.png files there
// (bench/TemplateFrameBench writes them) instead of rendered.
TEST_F(TemplatePictures, DISABLED_WriteReferences) {
    const char* from = std::getenv("QV_TEMPLATE_PICTURES_FROM");
    std::map<int, engine::Image> pictures;
    if (from) {
        for (int frame : FRAMES) {
            auto full = engine::PngCodec::Load(std::string(from) + "/frame" + std::to_string(frame) + ".png");
            ASSERT_TRUE(full.has_value()) << "frame " << frame;
            pictures[frame] = *full;
        }
    } else {
        OpenTemplate();
        pictures = Play();
    }
    std::filesystem::create_directories(kFolder);
    for (int frame : FRAMES) {
        ASSERT_TRUE(pictures.count(frame)) << "frame " << frame;
        ASSERT_TRUE(engine::PngCodec::Save(Shrunk(pictures.at(frame)), Reference(frame)));
    }
}

// A viewer sees neither a shift of the mean by a level nor a local change of a few levels: the
// mean absolute difference per channel stays under 1, the difference of every 8 x 8 block of the
// frame under 12 (a dust mote that drifted a pixel is less).
TEST_F(TemplatePictures, FramesAtFixedFilmTimesLookAsTheReferences) {
    OpenTemplate();
    const auto pictures = Play();
    for (int frame : FRAMES) {
        ASSERT_TRUE(pictures.count(frame)) << "frame " << frame << " was not rendered";
        const engine::Image& full = pictures.at(frame);
        ASSERT_EQ(full.Width(), W);
        ASSERT_EQ(full.Height(), H);
        const engine::Image picture = Shrunk(full);
        const auto reference = engine::PngCodec::Load(Reference(frame));
        ASSERT_TRUE(reference.has_value()) << "missing " << Reference(frame);
        ASSERT_EQ(reference->Width(), picture.Width());
        ASSERT_EQ(reference->Height(), picture.Height());
        // Signed differences per channel; a 2 x 2 block of them stands for 8 x 8 pixels of the frame.
        const int w = picture.Width(), h = picture.Height();
        std::vector<int> diff(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
        double sum = 0.0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const engine::Color32 a = picture.GetPixel(x, y), b = reference->GetPixel(x, y);
                int* d = &diff[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3];
                d[0] = a.r - b.r, d[1] = a.g - b.g, d[2] = a.b - b.b;
                sum += std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]);
            }
        }
        double worst = 0.0;
        for (int y = 0; y + 1 < h; ++y) {
            for (int x = 0; x + 1 < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int dx, int dy) {
                        return diff[(static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + dx)) * 3 + c];
                    };
                    worst = std::max(worst, std::abs(at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4.0);
                }
            }
        }
        const double mean = sum / (3.0 * w * h);
        EXPECT_LT(mean, 1.0) << "frame " << frame;
        EXPECT_LE(worst, 12.0) << "frame " << frame;
    }
}

} // namespace
