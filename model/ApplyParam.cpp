/*
 * Copies one parameter from a target model into the model. It switches on the parameter kind,
 * reads the value with the target's matching getter and writes it with the setter an edit of that
 * parameter would use. Channel and index come straight from the ParamId.
 */
#include "model/ApplyParam.h"

#include "model/UnitModel.h"

namespace merida {

bool ApplyParam(UnitModel& model, const UnitModel& t, const ParamId& p) {
    const int ch = p.ch;
    switch (p.kind) {
    case ParamKind::ChannelNameField: model.SetChannelName(ch, t.GetName(ch)); return true;
    case ParamKind::Gate: model.SetGate(ch, t.GetGate(ch)); return true;
    case ParamKind::Geq: model.SetGeqBand(ch, p.index, t.GetGeqBand(ch, p.index)); return true;
    case ParamKind::PeqBand:
        // The band's bypass flag is copied with the band, so restoring a band also restores
        // whether it was bypassed.
        model.SetPeqBand(ch, p.index, t.GetPeqBand(ch, p.index), t.IsPeqBandBypassed(ch, p.index));
        return true;
    case ParamKind::HighPass: {
        // The target's whole crossover is read, but only the high-pass side is written, so the
        // model's low-pass stays as it was; LowPass below mirrors this.
        const XoverParams x = t.GetXover(ch);
        model.SetHighPass(ch, x.highPassFrequency, x.highPassType);
        return true;
    }
    case ParamKind::LowPass: {
        const XoverParams x = t.GetXover(ch);
        model.SetLowPass(ch, x.lowPassFrequency, x.lowPassType);
        return true;
    }
    case ParamKind::Gain: model.SetGain(ch, t.GetGain(ch)); return true;
    case ParamKind::Polarity: model.SetPolarity(ch, t.GetPolarity(ch)); return true;
    case ParamKind::Delay: model.SetDelay(ch, t.GetDelay(ch)); return true;
    case ParamKind::LinkWord: model.SetLinkWord(ch, t.GetLinkWord(ch)); return true;
    case ParamKind::Routing: model.SetRoutingWord(ch, t.GetRouting(ch)); return true;
    case ParamKind::Mix: model.SetMix(ch, p.index, t.GetMix(ch, p.index)); return true;
    case ParamKind::Comp: model.SetComp(ch, t.GetComp(ch)); return true;
    case ParamKind::Limit: model.SetLimit(ch, t.GetLimit(ch)); return true;
    case ParamKind::Mute: model.SetMute(ch, t.IsMuted(ch)); return true;
    // GetDelayUnit yields a word, which is converted back to the enum the setter takes.
    case ParamKind::DelayUnit: model.SetDelayUnit(DelayUnitFromWord(t.GetDelayUnit())); return true;
    case ParamKind::EqBypass: model.SetEqBypassed(ch, t.IsEqBypassed(ch)); return true;
    case ParamKind::GeqBypass: model.SetGeqBypassed(ch, t.IsGeqBypassed(ch)); return true;
    // Not edits: the preset name (a store names it), the test tone (the unit's generator),
    // bits no channel uses. They stay as they are.
    case ParamKind::PresetNameField:
    case ParamKind::UnusedBits:
    case ParamKind::TestTone: return false;
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

}  // namespace merida
