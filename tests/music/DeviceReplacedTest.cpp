// The system's audio device when its sound output goes and another comes: played through a
// PulseAudio server of the test's own whose only output (a null sink) is removed while the
// song plays, and a new one added. The device must play on on the new output, from where it
// stopped: what it handed to its live devices is the song without a gap or a repeat, and its
// byte count says exactly that much, standing still while there is nothing to play on.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "music/Music.h"
#include "tests/support/PlaybackSupport.h"
#include "tests/support/PlayedAudio.h"

// Under ThreadSanitizer: the sound server's client library hands its buffers between its own
// threads in ways the sanitizer cannot follow (it is not instrumented); what the sanitizer
// reports inside it is not this program's.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libpulsecommon-16.1.so\n"
           "called_from_lib:libpulse.so.0\n";
}

// Under the leak checker: SDL's audio (kept up, below) and the sound server's client library
// keep allocations of their own to the end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so.0\n"
           "leak:libSDL2-2.0.so.0\n";
}

namespace {

// What the stand-in below saw: the devices opened and refused, and every byte the device's
// callback handed to a device that was still there.
std::atomic<int> opened{0};
std::atomic<int> refused{0};
std::atomic<SDL_AudioDeviceID> current{0};
SDL_AudioCallback deviceCallback = nullptr;
std::mutex handedLock;
std::vector<int16_t> handed;

bool Silent(const Uint8* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Between the device's callback and SDL: keeps what a live device was handed. A device that
// SDL had marked gone before the call was handed nothing (the callback must not count it);
// one that went during the call may have been handed a block, or silence uncounted.
void SDLCALL Record(void* userdata, Uint8* stream, int length)
{
    const bool goneBefore = SDL_GetAudioDeviceStatus(current) == SDL_AUDIO_STOPPED;
    deviceCallback(userdata, stream, length);
    const bool goneAfter = SDL_GetAudioDeviceStatus(current) == SDL_AUDIO_STOPPED;
    if (goneBefore || (goneAfter && Silent(stream, length)))
        return;
    std::lock_guard<std::mutex> hold(handedLock);
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    handed.insert(handed.end(), samples, samples + length / 2);
}

size_t HandedBytes()
{
    std::lock_guard<std::mutex> hold(handedLock);
    return handed.size() * 2;
}

}  // namespace

// Stands in for SDL's own: counts the devices opened and puts Record in front of the callback.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int isCapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowedChanges)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto sdlOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    if (!sdlOpen || !desired)
        return 0;
    SDL_AudioSpec spec = *desired;
    deviceCallback = desired->callback;
    spec.callback = Record;
    const SDL_AudioDeviceID id = sdlOpen(device, isCapture, &spec, obtained, allowedChanges);
    current = id;
    ++(id != 0 ? opened : refused);
    return id;
}

namespace {

using namespace std::chrono_literals;

bool OnPath(const char* program)
{
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// What a command writes to its standard output; empty when it fails.
std::string Output(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return pclose(pipe) == 0 ? output : std::string();
}

// The tab-separated fields of each line of pactl's short listings.
std::vector<std::vector<std::string>> ShortList(const std::string& what)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(Output("pactl list short " + what));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The index of the sink named name, empty when there is none.
std::string SinkIndex(const std::string& name)
{
    for (const auto& sink : ShortList("sinks"))
        if (sink.size() > 1 && sink[1] == name)
            return sink[0];
    return {};
}

// True when a playback stream plays on the sink named name.
bool StreamOn(const std::string& name)
{
    const std::string sink = SinkIndex(name);
    for (const auto& input : ShortList("sink-inputs"))
        if (!sink.empty() && input.size() > 1 && input[1] == sink)
            return true;
    return false;
}

// A PulseAudio server of its own in a folder of its own, with one null sink named "first";
// the test's clients (SDL, pactl) talk to it alone.
class CSoundServer {
public:
    bool Start()
    {
        char folderName[] = "/tmp/quill-pulse-XXXXXX";
        if (!mkdtemp(folderName))
            return false;
        folder = folderName;
        const std::string socket = folder + "/native";
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
            setenv(name, folder.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
        std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--system=false",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=false",
                                         "--disable-shm=true",
                                         "--log-target=stderr",
                                         "--log-level=error",
                                         "-L",
                                         "module-null-sink sink_name=first",
                                         "-L",
                                         protocol};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The server ends with the test, even one that crashes: it would otherwise hold the
        // test's output open, and ctest would wait for it.
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(1);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0) {
            pid = 0;
            return false;
        }
        return WaitFor([] { return !SinkIndex("first").empty(); }, 30s);
    }

    ~CSoundServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }

private:
    pid_t pid = 0;
    std::string folder;
};

// The module that made the sink named name.
std::string SinkModule(const std::string& name)
{
    for (const auto& module : ShortList("modules"))
        if (module.size() > 2 && module[1] == "module-null-sink"
            && module[2].find("sink_name=" + name) != std::string::npos)
            return module[0];
    return {};
}

TEST(DeviceReplaced, PlaysOnOnTheNewOutputFromWhereItStopped)
{
    if (!OnPath("pulseaudio") || !OnPath("pactl"))
        GTEST_SKIP() << "pulseaudio is not installed";
    CSoundServer server;
    ASSERT_TRUE(server.Start()) << "the sound server did not start";
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    // SDL's audio stays up after the device closes: its shutdown frees what its thread that
    // watches the server wrote, before that thread ends (ThreadSanitizer sees the race).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    WaveOutDevice* device = UseSystemDevice();

    auto music = std::make_unique<CMusic>();
    music->Load(SongModule().data, int32_t(SongModule().size));
    ASSERT_TRUE(music->Play()) << "SDL did not open the sound server's output";
    ASSERT_TRUE(WaitFor([] { return StreamOn("first"); }));
    constexpr size_t HalfSecond = 44100 / 2 * 4;
    ASSERT_TRUE(WaitFor([] { return HandedBytes() > HalfSecond; }));

    // The only output goes: the device must not count on while none opens in its place.
    const std::string first = SinkModule("first");
    ASSERT_FALSE(first.empty());
    Output("pactl unload-module " + first);
    ASSERT_TRUE(WaitFor([] { return refused >= 2; })) << "no replacement was tried";
    const uint32_t lost = device->GetPosition();
    const int refusedThen = refused;
    ASSERT_TRUE(WaitFor([&] { return refused > refusedThen; }));
    EXPECT_EQ(device->GetPosition(), lost) << "the device counted bytes with nothing to play them";
    EXPECT_EQ(opened, 1);

    // Another output comes: a stream plays on it soon, and the count goes on.
    Output("pactl load-module module-null-sink sink_name=second");
    const auto added = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([] { return StreamOn("second"); }, 60s)) << "nothing plays on the new output";
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - added);
    std::printf("a stream played on the new output %lld ms after it came\n", static_cast<long long>(waited.count()));
    ASSERT_TRUE(WaitFor([&] { return device->GetPosition() > lost + HalfSecond; }, 60s));
    music.reset();  // stops playback and closes the device

    EXPECT_EQ(opened, 2);
    EXPECT_EQ(device->GetPosition(), HandedBytes()) << "the count differs from what was handed over";
    const playedaudio::Comparison c = playedaudio::CompareWithSongRender(handed);
    ASSERT_TRUE(c.songRendered);
    EXPECT_EQ(c.leadFrames, 0u);
    EXPECT_EQ(c.comparedFrames * 4, HandedBytes()) << "the comparison did not reach the end";
    EXPECT_EQ(c.mismatches, 0u) << "first different frame " << c.firstMismatch << " of " << c.comparedFrames
                                << " (the device went after frame " << lost / 4 << ")";
    SetWaveOutDevice(nullptr);
}

}  // namespace
