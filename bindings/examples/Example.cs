// Example.cs: two combinations judged and the best of three rows, through Brovanta.cs.
using System;

static class Example
{
    static void Main()
    {
        var s = new Brovanta.Settings { ParityTestOn = true };  // two to four even numbers
        s.EvenCountAllowed[2] = s.EvenCountAllowed[3] = s.EvenCountAllowed[4] = true;
        s.Load();
        Console.WriteLine(Brovanta.Keeps(3, 8, 15, 22, 36, 41) + " " + Brovanta.Keeps(2, 4, 6, 8, 10, 11));
        int[][] rows = { new[] { 1, 2, 3, 4, 5, 6 }, new[] { 3, 4, 5, 6, 7, 8 }, new[] { 5, 6, 7, 8, 9, 10 } };
        Console.WriteLine("best row " + Brovanta.BestRow(rows, 6, 3));  // more than 3 numbers shared
    }
}
