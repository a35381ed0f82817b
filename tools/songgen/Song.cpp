/*
 * Joins the parsed score and the synthesised instruments into one song, which MakeSongFile then
 * serialises as XM.
 */
#include "tools/songgen/Song.h"

#include "tools/songgen/Instruments.h"
#include "tools/songgen/PatternText.h"
#include "tools/songgen/Score.h"

XmwSong MakeSong()
{
    const Score& score = SongScore();
    XmwSong song;
    song.name = score.title;
    song.channels = score.channels;
    song.linear = true;
    song.speed = score.speed;
    song.bpm = score.bpm;
    song.orders = score.orders;
    song.restart = score.restart;
    // Patterns keep the score's order, since the order list copied above refers to them by number.
    for (const ScorePattern& p : score.patterns)
        song.patterns.push_back(ParsePattern(p.rows, score.channels, p.name));
    song.instruments = MakeInstruments();
    return song;
}

std::vector<uint8_t> MakeSongFile()
{
    return WriteXm(MakeSong());
}
