{ example.pas: two combinations judged and the best of three rows, through the unit Brovanta. }
program example;
{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
uses Brovanta, BrovantaTypes;
var S: TBrovantaSettings;
begin
  S := BrovantaNoSettings;
  S.ParityTestOn := True;  { two to four even numbers }
  S.EvenCountAllowed[2] := True; S.EvenCountAllowed[3] := True; S.EvenCountAllowed[4] := True;
  LoadSettings(S);
  WriteLn(dSkrati6(3, 8, 15, 22, 36, 41), ' ', dSkrati6(2, 4, 6, 8, 10, 11));  { TRUE FALSE }
  GetParametersOpt(3, 6, 3);  { three rows; a row covers another when they share more than 3 numbers }
  NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 0);
  NapuniTempreducedSys(3, 4, 5, 6, 7, 8, 0);
  NapuniTempreducedSys(5, 6, 7, 8, 9, 10, 0);
  WriteLn('best row ', Optimizacija());
end.
