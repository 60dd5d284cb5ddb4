"""What the game plays, recorded through SDL's disk audio driver: the engine
at rest, louder and higher while the car accelerates, a chime when a
checkpoint is collected, silence once M mutes it, the mute kept in
"imgui.ini" for the next run, and a silent game without an audio device."""

import time
import unittest

from tarvik import sound
from tarvik.harness import CHECKPOINT, SPAWN, Display, Game, map_pixel, prop_map, remove_tree, scratch_assets

CHIME = 1318.51  # the chime's ringing second note, Hz; the engine has nothing up there


def two_checkpoint_props():
    """A prop map whose first checkpoint stands at the spawn point (the car
    collects it as it lands, once the clock runs) and whose second lies far
    away, so the race does not finish."""
    return prop_map((*map_pixel(*SPAWN), CHECKPOINT), (256, 60, (255, 0, 1)))


def crossing_frequency(samples):
    """A quick estimate of the pitch: half the zero crossings per second."""
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0.0) != (b < 0.0))
    return crossings / 2 / (len(samples) / sound.RATE)


def silent(samples):
    return all(s == 0.0 for s in samples)


class SoundTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.workdir = scratch_assets(replace={"assets/textures/props.png": two_checkpoint_props()})

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        remove_tree(cls.workdir)

    def play(self, name, **extra):
        recording = sound.Recording(self.workdir / f"{name}.raw")
        game = Game(self.display, workdir=self.workdir, extra_env={**sound.disk_audio_env(recording.path), **extra})
        return game, recording

    def finish(self, game):
        status = game.quit(timeout=180)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertNotRegex(game.output, r"\[warning\] (No audio device|Audio device lost)")

    @staticmethod
    def wait_for_tone(recording, frequency, threshold=0.05, timeout=180):
        """The time of the first 0.1 s of the recording in which `frequency`
        reaches `threshold`, polling until it does; None when the time is up."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = sound.find_tone(recording, frequency, threshold, window=0.1)
            if found is not None:
                return found
            time.sleep(1)
        return None

    def test_engine_chime_and_mute(self):
        (self.workdir / "imgui.ini").unlink(missing_ok=True)
        game, recording = self.play("drive")
        with game:
            game.wait_for_window()
            game.wait_until_drawn()
            self.assertTrue(game.wait_for_log("Audio output: disk driver, 48000 Hz"))
            recording.channels = sound.device_channels(game.read_output())
            # A key that does not drive starts the clock; the car lands on the
            # first checkpoint, perhaps before the first look at the
            # recording: it is searched from its start.
            game.key("x")
            chime_at = self.wait_for_tone(recording, CHIME)
            self.assertIsNotNone(chime_at, "no chime when the checkpoint was collected")
            chime = recording.samples(int(chime_at * sound.RATE), int((chime_at + 0.1) * sound.RATE))
            time.sleep(2)  # settled
            rest = recording.last(0.5)
            rest_level, rest_pitch = sound.rms(rest), sound.dominant_frequency(rest)

            game.key_down("Up")
            try:
                # The quick estimate first; the window must also hold up under
                # the spectrum's estimate, which the checks below use: while
                # the pitch is still rising the two can disagree by a few hertz.
                driving = recording.wait_for(
                    lambda s: crossing_frequency(s) > rest_pitch + 60 and sound.dominant_frequency(s) > rest_pitch + 60,
                    timeout=120)
                self.assertIsNotNone(driving, "the engine's pitch did not rise")
                drive_level, drive_pitch = sound.rms(driving), sound.dominant_frequency(driving)
                game.key("m")
                self.assertTrue(game.wait_for_log("Sound muted."))
                # Muted while the engine would still be at full throttle.
                muted = recording.wait_for(silent, timeout=60)
            finally:
                game.key_up("Up")
            self.finish(game)
        print(f"\nat rest: level {rest_level:.3f} RMS, {rest_pitch} Hz; accelerating: level {drive_level:.3f} RMS, "
              f"{drive_pitch} Hz; chime at {chime_at:.2f} s, {CHIME} Hz: amplitude {sound.amplitude(chime, CHIME):.3f}")
        self.assertGreater(rest_level, 0.02)
        self.assertLess(rest_pitch, 70)
        self.assertGreater(drive_level, 1.5 * rest_level)
        self.assertGreater(drive_pitch, rest_pitch + 60)
        self.assertIsNotNone(muted, "still sounding after M")
        self.assertIn("Mute=1", (self.workdir / "imgui.ini").read_text())

    def test_a_kept_mute_holds_from_the_start_until_m(self):
        (self.workdir / "imgui.ini").write_text("[TarvikDash][Settings]\nMute=1\n")
        game, recording = self.play("muted")
        with game:
            game.wait_for_window()
            game.wait_until_drawn()
            self.assertTrue(game.wait_for_log("Audio output: disk driver, 48000 Hz"))
            recording.channels = sound.device_channels(game.read_output())
            time.sleep(3)
            quiet = recording.samples()
            game.key("m")
            self.assertTrue(game.wait_for_log("Sound on."))
            heard = recording.wait_for(lambda s: sound.rms(s) > 0.02, timeout=60)
            self.finish(game)
        self.assertGreater(len(quiet), sound.RATE, "played for a second before M")
        self.assertTrue(silent(quiet), "sound before M, although the last run muted it")
        self.assertIsNotNone(heard, "no sound after M")
        self.assertIn("Mute=0", (self.workdir / "imgui.ini").read_text())

    def test_without_an_audio_device_the_game_plays_on_silently(self):
        # Unmuted at start, whatever an earlier case kept.
        (self.workdir / "imgui.ini").unlink(missing_ok=True)
        with Game(self.display, workdir=self.workdir, extra_env={"SDL_AUDIO_DRIVER": "no-such-driver"}) as game:
            game.wait_for_window()
            game.wait_until_drawn()
            game.key("Up")
            game.key("m")
            self.assertTrue(game.wait_for_log("Sound muted."))
            status = game.quit(timeout=180)
        self.assertEqual(status, 0, game.output)
        self.assertEqual(game.validation_messages(), [])
        self.assertRegex(game.output, r"\[warning\] No audio device \(.*\); playing without sound\.")


if __name__ == "__main__":
    unittest.main()
